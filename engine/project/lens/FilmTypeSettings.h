// FilmTypeSettings: the film type and custom film size the lens wizard dialogs keep, under
// "Settings\Options\Panorama" of the configuration store. Film types index the film table of the
// lens (CLens::GetFilmSize). Sizes are stored as integers of 1/100000 mm, so they keep five
// decimals (truncated).
#pragma once

#include "engine/foundation/Configuration.h"

#include <cstdint>

namespace Vantor {

class FilmTypeSettings {
public:
    static constexpr char kKey[] = "Settings\\Options\\Panorama";

    explicit FilmTypeSettings(IConfiguration& store = GetConfiguration()) : m_store(&store) {}

    int32_t GetFilmType(int32_t defaultType) const;
    void SetFilmType(int32_t type);
    // Millimetres; 0 when none is stored.
    double GetCustomFilmWidth() const;
    double GetCustomFilmHeight() const;
    // A size that is not a number is ignored; others are kept within what the store can hold.
    void SetCustomFilmWidth(double millimetres);
    void SetCustomFilmHeight(double millimetres);

private:
    double ReadSize(const char* name) const;
    void WriteSize(const char* name, double millimetres);

    IConfiguration* m_store;
};

} // namespace Vantor
