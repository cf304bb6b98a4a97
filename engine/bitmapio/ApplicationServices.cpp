#include "engine/bitmapio/ApplicationServices.h"

#include "engine/bitmapio/ImageFileServices.h"

#include <list>
#include <mutex>

namespace Vantor {

namespace {

// The application may republish (its preferences reload the templates) while a save on the worker
// thread reads the list, hence the lock. Every list published stays allocated, so that a list
// handed out as a span stays readable while a newer one replaces it (a few pointers per reload).
class CBitmapIOImageFileServices final : public IImageFileServices {
public:
    void SetTemplateFormats(const std::vector<const CBitmapFileFormat*>& formats) override
    {
        const std::lock_guard lock(m_mutex);
        m_published.push_back(formats);
    }

    std::span<const CBitmapFileFormat* const> GetTemplateFormats() const
    {
        const std::lock_guard lock(m_mutex);
        if (m_published.empty()) return {};
        return m_published.back();
    }

private:
    mutable std::mutex m_mutex;
    std::list<std::vector<const CBitmapFileFormat*>> m_published;
};

CBitmapIOImageFileServices& Services()
{
    static CBitmapIOImageFileServices services; // lives until the end of the process
    return services;
}

} // namespace

void BitmapIO::InstallImageFileServices()
{
    SetImageFileServices(&Services());
}

std::vector<const CBitmapFileFormat*> BitmapIOInternal::GetTemplateFormats()
{
    const std::span<const CBitmapFileFormat* const> formats = Services().GetTemplateFormats();
    return {formats.begin(), formats.end()};
}

std::span<const CBitmapFileFormat* const> BitmapIOInternal::GetTemplateFormatList()
{
    return Services().GetTemplateFormats();
}

} // namespace Vantor
