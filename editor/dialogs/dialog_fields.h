// Reading and writing dialog fields the way every property dialog does:
// numbers as unsigned decimals where invalid text reads as 0, kept to the low
// bits of the record field; texts cut to the field's capacity.
#pragma once

#include "platform/winsys/types.h"

#include <cstddef>
#include <cstdint>

namespace dialog_fields {

// The longest text any list or map text field is read with.
constexpr int32_t kTextReadLimit = 255;

uint32_t readNumber(winsys::Hwnd dialog, int32_t id);

template <typename T>
void readNumberInto(winsys::Hwnd dialog, int32_t id, T& field) {
    field = static_cast<T>(readNumber(dialog, id));
}

// Copies at most capacity - 1 characters of the field and a NUL into `out`.
void readText(winsys::Hwnd dialog, int32_t id, char* out, size_t capacity);

void showNumber(winsys::Hwnd dialog, int32_t id, uint32_t value);
void showText(winsys::Hwnd dialog, int32_t id, const char* text);
void showCheck(winsys::Hwnd dialog, int32_t id, bool checked);
bool isChecked(winsys::Hwnd dialog, int32_t id);

// The identifier of a WM_COMMAND's wParam.
inline int32_t commandId(winsys::WParam wParam) { return static_cast<int32_t>(wParam & 0xFFFF); }

}  // namespace dialog_fields
