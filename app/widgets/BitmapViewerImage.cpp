#include "app/widgets/BitmapViewerImage.h"

#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <algorithm>

using namespace Vantor;

namespace {

// Locked tiles kept per level: more than a large screen shows at once, so a repaint finds the
// tiles the pending-tile timer brought in.
constexpr int32_t kViewerTileCache = 48;

class CBitmapLevelTiles final : public IViewerLevel {
public:
    explicit CBitmapLevelTiles(CSmartPtr<CMultiResolutionBitmapView> view) : m_view(std::move(view)) {}
    const CBitmapLevel& GetLevel() const override { return m_view->GetLevel(); }
    const CTileAccess* LockTileAt(CIntPoint point, bool load) override { return m_view->LockTileAt(point, load); }

private:
    CSmartPtr<CMultiResolutionBitmapView> m_view;
};

class CBitmapImage final : public IViewerImage {
public:
    explicit CBitmapImage(CSmartPtr<CMultiResolutionBitmap> bitmap) : m_bitmap(std::move(bitmap)) {}
    CIntPoint GetSize() const override { return {m_bitmap->GetWidth(), m_bitmap->GetHeight()}; }
    int32_t GetLevelForScale(double scale) const override { return m_bitmap->GetLevelForScale(scale); }
    CIntPoint GetLevelSize(int32_t level) const override
    {
        if (level < 0 || level >= m_bitmap->GetLevelCount()) return {};
        const CBitmapLevel& record = m_bitmap->GetLevel(level);
        return {record.width, record.height};
    }
    std::unique_ptr<IViewerLevel> CreateLevel(int32_t level) override
    {
        auto view = m_bitmap->CreateView(level, kViewerTileCache, 0);
        if (!view) return nullptr;
        return std::make_unique<CBitmapLevelTiles>(std::move(view));
    }

private:
    CSmartPtr<CMultiResolutionBitmap> m_bitmap;
};

} // namespace

std::unique_ptr<IViewerImage> MakeViewerImage(CSmartPtr<CMultiResolutionBitmap> bitmap)
{
    if (!bitmap) return nullptr;
    return std::make_unique<CBitmapImage>(std::move(bitmap));
}
