// Recorded composition. A frame of thousands of small blits onto a tall
// destination misses the cache on every row when run in call order; kept per
// horizontal band and run band after band, each band of the destination is
// brought into cache once. Within a band the blits run in their call order
// and no recorded blit reads the destination, so the pixels are those of
// running every blit at once.
#include <algorithm>

#include "platform/display/surface_impl.h"

namespace display::detail {
namespace {

// A band of about this many bytes stays in the second-level cache together
// with a set of source tiles.
constexpr int32_t kBandBytes = 256 * 1024;

}  // namespace

int32_t bandShiftFor(int32_t pitch)
{
    int32_t shift = 3;  // at least 8 rows
    while (shift < 10 && (int64_t(2) << shift) * std::max(pitch, 1) <= kBandBytes)
        ++shift;
    return shift;
}

bool ComposeQueue::accepts(const SurfaceImpl& dest) const
{
    return state().deferred && dest.composable();
}

void ComposeQueue::begin(SurfaceImpl& dest)
{
    flush();
    dest_ = &dest;
    view_ = dest.view();
    bandShift_ = bandShiftFor(view_.pitch);
    reference_ = state().kernels == KernelLevel::Scalar;
    const size_t count = size_t(((view_.height - 1) >> bandShift_) + 1);
    if (bands_.size() < count)
        bands_.resize(count);
    firstBand_ = int32_t(count);
    lastBand_ = -1;
}

void ComposeQueue::record(SurfaceImpl& dest, SurfaceImpl* source, const BlitRequest& request)
{
    if (dest_ != &dest)
        begin(dest);
    const int32_t top = request.visible.top;
    const int32_t bottom = request.visible.bottom;
    if (bottom <= top || request.visible.right <= request.visible.left)
        return;
    if (source && request.kind != OpKind::Fill)
        noteSource(*source);

    // The reference kernels run every kind one pixel at a time.
    const OpKind kind = reference_ ? OpKind::General : request.kind;
    uint32_t generalIndex = 0;
    if (kind == OpKind::General) {
        generalIndex = uint32_t(general_.size());
        general_.push_back(request);
    }

    const int32_t bytes = view_.format.bytes;
    const int32_t b0 = top >> bandShift_;
    const int32_t b1 = (bottom - 1) >> bandShift_;
    firstBand_ = std::min(firstBand_, b0);
    lastBand_ = std::max(lastBand_, b1);
    for (int32_t b = b0; b <= b1; ++b) {
        const int32_t rs = std::max(top, b << bandShift_);
        const int32_t re = std::min(bottom, (b + 1) << bandShift_);
        Op op;
        op.kind = kind;
        op.rows = int16_t(re - rs);
        op.width = int16_t(request.visible.width());
        op.srcPitch = request.srcPitch;
        op.dst = view_.pixels + int64_t(rs) * view_.pitch + int64_t(request.visible.left) * bytes;
        op.src = nullptr;
        switch (kind) {
        case OpKind::General:
            op.value = generalIndex;
            op.srcPitch = rs;
            break;
        case OpKind::Fill:
            op.value = request.fill;
            break;
        case OpKind::Copy:
        case OpKind::Key:
            op.value = request.key.low;
            op.src = request.srcPixels +
                     (int64_t(request.src.top) + (rs - request.dest.top)) * request.srcPitch +
                     (int64_t(request.src.left) + (request.visible.left - request.dest.left)) * bytes;
            break;
        }
        bands_[size_t(b)].push_back(op);
    }
}

void ComposeQueue::recordCopy(SurfaceImpl& source, const Rect& d, const Rect& s, bool keyed, uint32_t key)
{
    if (reference_) {
        BlitRequest rq;
        rq.kind = keyed ? OpKind::Key : OpKind::Copy;
        rq.dest = rq.visible = d;
        rq.src = s;
        const PixelView sv = source.view();
        rq.srcPixels = sv.pixels;
        rq.srcPitch = sv.pitch;
        rq.srcFormat = sv.format;
        rq.keyed = keyed;
        rq.key = {key, key};
        record(*dest_, &source, rq);
        return;
    }
    noteSource(source);
    const PixelView sv = source.view();
    const int32_t bytes = view_.format.bytes;
    Op op;
    op.kind = keyed ? OpKind::Key : OpKind::Copy;
    op.value = key;
    op.width = int16_t(d.width());
    op.srcPitch = sv.pitch;
    op.dst = view_.pixels + int64_t(d.top) * view_.pitch + int64_t(d.left) * bytes;
    op.src = sv.pixels + int64_t(s.top) * sv.pitch + int64_t(s.left) * bytes;
    int32_t top = d.top;
    int32_t b = top >> bandShift_;
    firstBand_ = std::min(firstBand_, b);
    for (;; ++b) {
        const int32_t end = std::min(d.bottom, (b + 1) << bandShift_);
        op.rows = int16_t(end - top);
        bands_[size_t(b)].push_back(op);
        if (end == d.bottom)
            break;
        op.dst += int64_t(op.rows) * view_.pitch;
        op.src += int64_t(op.rows) * sv.pitch;
        top = end;
    }
    lastBand_ = std::max(lastBand_, b);
}

void ComposeQueue::flush()
{
    if (!dest_)
        return;
    const KernelTable& k = kernelTable(state().kernels);
    const bool two = view_.format.bytes == 2;
    for (int32_t b = firstBand_; b <= lastBand_; ++b) {
        std::vector<Op>& ops = bands_[size_t(b)];
        for (const Op& op : ops) {
            const RowBlock block{op.dst, view_.pitch, op.src, op.srcPitch, op.width, op.rows};
            switch (op.kind) {
            case OpKind::Copy:
                two ? k.copy16(block) : k.copy32(block);
                break;
            case OpKind::Key:
                two ? k.key16(block, uint16_t(op.value)) : k.key32(block, op.value);
                break;
            case OpKind::Fill:
                two ? k.fill16(block, uint16_t(op.value)) : k.fill32(block, op.value);
                break;
            case OpKind::General:
                runGeneric(view_, general_[op.value], op.srcPitch, op.srcPitch + op.rows);
                break;
            }
        }
        ops.clear();
    }
    for (SurfaceImpl* s : sources_)
        s->pendingReads = 0;
    sources_.clear();
    general_.clear();
    dest_ = nullptr;
}

}  // namespace display::detail
