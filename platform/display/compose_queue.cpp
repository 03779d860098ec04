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
constexpr int32_t kBandBytes = 128 * 1024;

int32_t bandRowsFor(int32_t pitch)
{
    return std::clamp(kBandBytes / std::max(pitch, 1), 8, 1024);
}

}  // namespace

bool ComposeQueue::accepts(const SurfaceImpl& dest) const
{
    const State& s = state();
    if (!s.deferred)
        return false;
    if (dest.kind() != SurfaceImpl::Kind::Offscreen && dest.kind() != SurfaceImpl::Kind::BackBuffer)
        return false;
    const PixelView v = dest.view();
    return v.height > 2 * bandRowsFor(v.pitch);
}

void ComposeQueue::record(SurfaceImpl& dest, SurfaceImpl* source, const BlitRequest& request)
{
    if (dest_ != &dest) {
        flush();
        dest_ = &dest;
        view_ = dest.view();
        bandRows_ = bandRowsFor(view_.pitch);
        const size_t count = size_t((view_.height + bandRows_ - 1) / bandRows_);
        if (bands_.size() < count)
            bands_.resize(count);
        firstBand_ = int32_t(count);
        lastBand_ = -1;
    }
    const int32_t top = request.visible.top;
    const int32_t bottom = request.visible.bottom;
    if (bottom <= top || request.visible.right <= request.visible.left)
        return;
    if (source && request.kind != OpKind::Fill) {
        if (source->pendingReads++ == 0)
            sources_.push_back(source);
    }

    // The reference kernels run every kind one pixel at a time.
    OpKind kind = state().kernels == KernelLevel::Scalar ? OpKind::General : request.kind;
    uint32_t generalIndex = 0;
    if (kind == OpKind::General) {
        generalIndex = uint32_t(general_.size());
        general_.push_back(request);
    }

    const int32_t bytes = view_.format.bytes;
    const int32_t b0 = top / bandRows_;
    const int32_t b1 = (bottom - 1) / bandRows_;
    firstBand_ = std::min(firstBand_, b0);
    lastBand_ = std::max(lastBand_, b1);
    for (int32_t b = b0; b <= b1; ++b) {
        const int32_t rs = std::max(top, b * bandRows_);
        const int32_t re = std::min(bottom, (b + 1) * bandRows_);
        Op op;
        op.kind = kind;
        op.top = rs;
        op.rows = re - rs;
        op.width = request.visible.width();
        op.srcPitch = request.srcPitch;
        op.dst = view_.pixels + int64_t(rs) * view_.pitch + int64_t(request.visible.left) * bytes;
        op.src = nullptr;
        switch (kind) {
        case OpKind::General:
            op.value = generalIndex;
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

void ComposeQueue::flush()
{
    if (!dest_)
        return;
    const KernelTable& k = kernelTable(state().kernels);
    const bool two = view_.format.bytes == 2;
    for (int32_t b = firstBand_; b <= lastBand_; ++b) {
        std::vector<Op>& ops = bands_[size_t(b)];
        for (const Op& op : ops) {
            RowBlock block{op.dst, view_.pitch, op.src, op.srcPitch, op.width, op.rows};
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
                runGeneric(view_, general_[op.value], op.top, op.top + op.rows);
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
