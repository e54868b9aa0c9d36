// Which price column each season box of the hotel form shows, from its
// four settings.
#include "hotel/TemporadasHotel.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Answers each setting from the map, and a single blank for a key the map lacks, so a test names
// just the settings it changes.
EnlaceTemporadas Con(std::map<QString, QString> valores)
{
    return EnlazaTemporadas([&](const QString &clave) {
        const auto it = valores.find(clave);
        return it == valores.end() ? QStringLiteral(" ") : it->second;
    });
}

// Each row gives the four settings and the classes expected in the order low, mid, high, special.
// Blanks around a number and a leading zero are accepted, so " 5 " gives 5 and "08" gives 8, while
// "2.5" leaves the high season on its default 3. No row repeats a class, hence no warning in any
// of them.
TEST(Temporadas, SettingsChooseTheClassOrLeaveTheDefault)
{
    struct Caso {
        const char *baja, *media, *alta, *especial;
        std::array<int, 4> clases;
    };
    const Caso casos[] = {
        {" ", " ", " ", " ", {1, 2, 3, 4}},
        {" ", " ", "7", " ", {1, 2, 7, 4}},
        {" 5 ", "6", "7", "8", {5, 6, 7, 8}},
        // Not a whole number 1 to 8: the default.
        {"9", "0", "2.5", "x", {1, 2, 3, 4}},
        {"-1", "1; DROP", "", "08", {1, 2, 3, 8}},
    };
    for (const Caso &c : casos) {
        const EnlaceTemporadas e =
            Con({{"HCLASE_BAJA", c.baja}, {"HCLASE_MEDIA", c.media}, {"HCLASE_ALTA", c.alta}, {"HCLASE_ESPECIAL", c.especial}});
        EXPECT_EQ(e.clase, c.clases) << c.baja << "/" << c.media << "/" << c.alta << "/" << c.especial;
        EXPECT_TRUE(e.avisos.isEmpty());
        EXPECT_TRUE(MensajeTemporadas(e).isEmpty());
    }
}

TEST(Temporadas, AClassShownTwiceIsRefusedAndTold)
{
    // Low season on 2 meets the mid season's default; special repeats high.
    const EnlaceTemporadas e = Con({{"HCLASE_BAJA", "2"}, {"HCLASE_ALTA", "6"}, {"HCLASE_ESPECIAL", "6"}});
    // The earlier season keeps the class: low takes 2, so mid gets 0, and high takes 6, so special
    // gets 0. A season on 0 is bound to a name of its own such as pMedia instead of a PRECIO
    // column.
    EXPECT_EQ(e.clase, (std::array<int, 4>{2, 0, 6, 0}));
    EXPECT_EQ(e.Campo(0), QStringLiteral("PRECIO2"));
    EXPECT_EQ(e.Campo(1), QStringLiteral("pMedia"));
    EXPECT_EQ(e.Campo(3), QStringLiteral("pEspecial"));
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(e.avisos.size(), 2);
    EXPECT_TRUE(e.avisos[0].contains(QStringLiteral("HCLASE_MEDIA")));
    EXPECT_TRUE(e.avisos[1].contains(QStringLiteral("HCLASE_ESPECIAL")));
    EXPECT_TRUE(MensajeTemporadas(e).contains(QStringLiteral("configuración")));
}

} // namespace
