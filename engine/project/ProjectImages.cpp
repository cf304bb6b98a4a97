// The image list and grid of CProject: ordered insertion with renumbering, the grid size, the
// layout of a list into a grid, neighbours and distances.
#include "engine/project/ProjectBase.h"

#include <algorithm>

namespace Vantor {

namespace {

const CImageNumber& UnknownImageNumber()
{
    static const CImageNumber unknown;
    return unknown;
}

// One image of a list being laid out: its number to be and where it comes from.
struct SPlannedImage {
    CImageNumber number;
    size_t source;
};

} // namespace

// Inserts the item into the ordered plan as InsertImage inserts an image. False, with the plan
// unchanged, when renumbering would push an image of a several-row grid past the last index.
static bool PlanInsert(std::vector<SPlannedImage>& plan, const SPlannedImage& item, int32_t subtype)
{
    // The plan is in order: the first planned image after the item's number.
    const auto after = std::upper_bound(
        plan.begin(), plan.end(), item.number,
        [](const CImageNumber& number, const SPlannedImage& planned) { return number.IsLess(planned.number); });
    const size_t position = size_t(after - plan.begin());
    if (position == 0 || !(plan[position - 1].number == item.number)) {
        plan.insert(after, item);
        return true;
    }

    // The number is taken: the new image goes before the one holding it, which moves on by one
    // along the row (down the column in a one-column grid of several rows), and so on while the
    // moved image lands on the next one's number.
    uint32_t columns = 0;
    for (const SPlannedImage& planned : plan) columns = std::max(columns, planned.number.GetColumnIndex() + 1);
    const bool severalRows = subtype == kSubtypeSeveralRows;
    const bool alongRow = !severalRows || columns > 1 || plan.size() == 2;

    const size_t first = position - 1;
    std::vector<CImageNumber> moved;
    CImageNumber current = item.number;
    for (size_t k = first; k < plan.size() && plan[k].number == current; ++k) {
        const uint32_t index = alongRow ? current.GetColumnIndex() : current.GetRowIndex();
        if (severalRows && index >= kLastGridIndex) return false;
        current = CImageNumber(current.GetKind(), current.GetRowIndex() + (alongRow ? 0 : 1),
                               current.GetColumnIndex() + (alongRow ? 1 : 0));
        moved.push_back(current);
    }
    for (size_t j = 0; j < moved.size(); ++j) plan[first + j].number = moved[j];
    plan.insert(plan.begin() + std::ptrdiff_t(first), item);
    return true;
}

bool CProject::InsertImage(CImage* image)
{
    if (!image) return false;
    // A number no image holds (the usual case, as when a project file is read) goes straight in;
    // only a taken number makes the whole list planned again.
    const CImageNumber number = image->GetImageNumber();
    const int32_t position = FindInsertPosition(number); // after any image of that number
    if (position == 0 || !(m_images[size_t(position - 1)]->GetImageNumber() == number)) {
        m_images.insert(m_images.begin() + position, CSmartPtr<CImage>(image));
        ForgetGridSize();
        return true;
    }

    std::vector<SPlannedImage> plan;
    plan.reserve(m_images.size() + 1);
    for (size_t i = 0; i < m_images.size(); ++i) plan.push_back({m_images[i]->GetImageNumber(), i});
    if (!PlanInsert(plan, {image->GetImageNumber(), m_images.size()}, GetPanoramaSubtype())) return false;

    std::vector<CSmartPtr<CImage>> images;
    images.reserve(plan.size());
    for (const SPlannedImage& planned : plan) {
        CImage* placed = planned.source < m_images.size() ? m_images[planned.source].Get() : image;
        if (!(placed->GetImageNumber() == planned.number)) placed->SetImageNumber(planned.number);
        images.push_back(placed);
    }
    m_images.swap(images);
    ForgetGridSize();
    return true;
}

bool CProject::SetImages(const std::vector<CImageListEntry>& entries, CError& report)
{
    // Keys learn their images' serials while the old numbering still holds.
    m_flags.ResolveAllImageSerials();

    // The whole layout is worked out before any image changes, so a refused change leaves the
    // project as it was.
    std::vector<SPlannedImage> plan;
    plan.reserve(entries.size());
    const int32_t subtype = GetPanoramaSubtype();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!PlanInsert(plan, {entries[i].imageNumber, i}, subtype)) {
            report.AddErrorFormatted(kMessageImageGridFull, entries[i].imageNumber.GetText());
            return false;
        }
    }

    std::vector<CSmartPtr<CImage>> collected(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const CImageListEntry& entry = entries[i];
        CImage* existing = entry.serial == kNoImageSerial ? nullptr : FindImage(entry.serial);
        if (existing) {
            collected[i] = existing;
            continue;
        }
        // A serial the project does not know asks for a new image too, so no entry is lost.
        CSmartPtr<CImage> image = MakeCounted<CImage>(this);
        image->SetFileName(entry.filePath.GetFullPath());
        image->SetOriginalSize(entry.originalWidth, entry.originalHeight);
        collected[i] = image;
    }

    std::vector<CSmartPtr<CImage>> images;
    images.reserve(plan.size());
    for (const SPlannedImage& planned : plan) {
        collected[planned.source]->SetImageNumber(planned.number);
        images.push_back(collected[planned.source]);
    }
    m_images.swap(images); // images no entry named go here
    ForgetGridSize();
    CheckFlagsNoReport(kCheckFlagsDefault);
    return true;
}

bool CProject::RemoveImage(CSerialNumber serial)
{
    if (serial == kPreviewImageSerial) {
        m_previewImage.Reset();
        return true;
    }
    const int32_t index = FindImageIndexBySerial(serial);
    if (index < 0) return false;
    m_images.erase(m_images.begin() + index);
    ForgetGridSize();
    int32_t columns = int32_t(GetColumnCount());
    int32_t rows = int32_t(GetRowCount());
    std::vector<CImageListEntry> entries;
    GetImageList(entries);
    SplitImagesIntoGrid(entries, rows, columns);
    CError dropped; // a fresh layout has no number twice, so this cannot be refused
    SetImages(entries, dropped);
    return true;
}

void CProject::SplitImagesIntoGrid(std::vector<CImageListEntry>& entries, int32_t& rows, int32_t& columns)
{
    const int32_t count = int32_t(entries.size());
    if (GetPanoramaSubtype() == kSubtypeSeveralRows) {
        if (rows < 1) rows = 1;
        columns = (rows + count - 1) / rows;
    } else {
        columns = count;
    }
    for (int32_t k = 0; k < count; ++k) {
        CImageNumber& number = entries[size_t(k)].imageNumber;
        number = CImageNumber(number.GetKind(), uint32_t(k / columns), uint32_t(k % columns));
    }
}

void CProject::GetImageList(std::vector<CImageListEntry>& entries) const
{
    entries.clear();
    for (const auto& image : m_images)
        entries.emplace_back(image->GetFilePath(), image->GetImageNumber(), image->GetSerialNumber());
}

void CProject::UpdateGridSize()
{
    if (m_rowCount != 0 && m_columnCount != 0) return;
    for (const auto& image : m_images) {
        const CImageNumber number = image->GetImageNumber();
        m_rowCount = std::max(m_rowCount, number.GetRowIndex() + 1);
        m_columnCount = std::max(m_columnCount, number.GetColumnIndex() + 1);
    }
    if (GetPanoramaSubtype() == kSubtypeOneColumn) std::swap(m_rowCount, m_columnCount);
}

uint32_t CProject::GetRowCount()
{
    UpdateGridSize();
    return m_rowCount;
}

uint32_t CProject::GetColumnCount()
{
    UpdateGridSize();
    return m_columnCount;
}

CImageNumber CProject::GetLastImageNumber() const
{
    return m_images.empty() ? UnknownImageNumber() : m_images.back()->GetImageNumber();
}

CImage* CProject::GetImage(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_images.size()) return nullptr;
    return m_images[size_t(index)].Get();
}

CImage* CProject::FindImage(CSerialNumber serial) const
{
    const int32_t index = FindImageIndexBySerial(serial);
    if (index >= 0) return m_images[size_t(index)].Get();
    if (serial == kPreviewImageSerial && m_previewImage && !m_previewImage->GetFilePath().empty())
        return m_previewImage.Get();
    return nullptr;
}

int32_t CProject::FindImageIndexBySerial(CSerialNumber serial) const
{
    for (size_t i = 0; i < m_images.size(); ++i)
        if (m_images[i]->GetSerialNumber() == serial) return int32_t(i);
    return -1;
}

// The list is in number order, so both look-ups search it by halves.
int32_t CProject::FindInsertPosition(const CImageNumber& number) const
{
    const auto after = std::upper_bound(m_images.begin(), m_images.end(), number,
                                        [](const CImageNumber& wanted, const CSmartPtr<CImage>& held) {
                                            return wanted.IsLess(held->GetImageNumber());
                                        });
    return int32_t(after - m_images.begin());
}

int32_t CProject::GetImageIndex(const CImageNumber& number) const
{
    const auto found = std::lower_bound(m_images.begin(), m_images.end(), number,
                                        [](const CSmartPtr<CImage>& held, const CImageNumber& wanted) {
                                            return held->GetImageNumber().IsLess(wanted);
                                        });
    if (found == m_images.end() || !((*found)->GetImageNumber() == number)) return -1;
    return int32_t(found - m_images.begin());
}

CSerialNumber CProject::GetImageSerial(const CImageNumber& number) const
{
    const int32_t index = GetImageIndex(number);
    return index < 0 ? kNoImageSerial : m_images[size_t(index)]->GetSerialNumber();
}

CImageNumber CProject::GetNeighbourNumber(const CImageNumber& number, int32_t direction)
{
    const bool wrap = GetWrapping360();
    const uint32_t row = number.GetRowIndex();
    const uint32_t column = number.GetColumnIndex();
    int64_t dr = 0;
    int64_t dc = 0;
    if (GetPanoramaSubtype() == kSubtypeOneColumn) {
        // Numbered along the column index; the reported rows are the images of the column.
        const int64_t length = GetRowCount();
        if (direction == kGridUp) dc = (column == 0 && wrap) ? length - 1 : -1;
        else if (direction == kGridDown) dc = (int64_t(column) == length - 1 && wrap) ? 1 - length : 1;
        else if (direction == kGridLeft) dr = -1;
        else dr = 1;
    } else {
        const int64_t length = GetColumnCount();
        if (direction == kGridUp) dr = -1;
        else if (direction == kGridDown) dr = 1;
        else if (direction == kGridLeft) dc = (column == 0 && wrap) ? length - 1 : -1;
        else dc = (int64_t(column) == length - 1 && wrap) ? 1 - length : 1;
    }
    // A step off the grid wraps in 32 bits (column -1 is 4294967295), a place no image holds.
    return CImageNumber(number.GetKind(), uint32_t(int64_t(row) + dr), uint32_t(int64_t(column) + dc));
}

CImageNumber CProject::GetNeighbourImageNumber(const CImageNumber& number, int32_t direction)
{
    const CImageNumber neighbour = GetNeighbourNumber(number, direction);
    return GetImageIndex(neighbour) >= 0 ? neighbour : UnknownImageNumber();
}

int32_t CProject::GetNeighbourImageIndex(const CImageNumber& number, int32_t direction)
{
    return GetImageIndex(GetNeighbourNumber(number, direction));
}

uint32_t CProject::GetImageDistance(const CImageNumber& a, const CImageNumber& b)
{
    const uint32_t smallColumn = std::min(a.GetColumnIndex(), b.GetColumnIndex());
    const uint32_t largeColumn = std::max(a.GetColumnIndex(), b.GetColumnIndex());
    uint32_t dc = largeColumn - smallColumn;
    const uint32_t dr = std::max(a.GetRowIndex(), b.GetRowIndex()) - std::min(a.GetRowIndex(), b.GetRowIndex());
    if (GetWrapping360()) {
        const uint32_t across = GetColumnCount() + smallColumn - largeColumn;
        if (across < dc) dc = across;
    }
    return std::max(dc, dr);
}

} // namespace Vantor
