#include "engine/bitmapio/ApplicationServices.h"

#include "engine/bitmapio/ImageFileServices.h"

#include <mutex>

namespace Vantor {

namespace {

// The application may republish (its preferences reload the templates) while a save on the worker
// thread reads the list, hence the lock.
class CBitmapIOImageFileServices final : public IImageFileServices {
public:
    void SetTemplateFormats(const std::vector<const CBitmapFileFormat*>& formats) override
    {
        const std::lock_guard lock(m_mutex);
        m_templateFormats = formats;
    }

    std::vector<const CBitmapFileFormat*> GetTemplateFormats() const
    {
        const std::lock_guard lock(m_mutex);
        return m_templateFormats;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<const CBitmapFileFormat*> m_templateFormats;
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
    return Services().GetTemplateFormats();
}

} // namespace Vantor
