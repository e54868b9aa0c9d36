#pragma once
// The four season prices of the hotel edit form have no columns of their
// own: each season box shows one of the article's price columns PRECIO1 to
// PRECIO8, chosen by a setting. This is the choice, without a window.
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

struct Temporada {
    int indice;              // txtFields index of the season box
    const char *campo;       // the box's DataField while it is not bound
    const char *nombre;      // the season's caption
    const char *clave;       // setting naming its price class
    int clasePorDefecto;
};

inline constexpr std::array<Temporada, 4> kTemporadas{{
    {2, "pBaja", "Baja", "HCLASE_BAJA", 1},
    {10, "pMedia", "Media", "HCLASE_MEDIA", 2},
    {11, "pAlta", "Alta", "HCLASE_ALTA", 3},
    {12, "pEspecial", "Especial", "HCLASE_ESPECIAL", 4},
}};

struct EnlaceTemporadas {
    // The price class of each season, 0 when the season is left unbound
    // because an earlier season already shows that class.
    std::array<int, 4> clase{};
    // One line per refused setting, for the configuration message.
    QStringList avisos;

    // The DataField the season box takes: "PRECIO" + class, or its own
    // unbound name.
    QString Campo(std::size_t temporada) const;
};

// Reads the four settings through cfg (a missing key reads as blank). A
// value that is not a whole number 1 to 8 gives the season its default
// class; a class an earlier season already shows is refused, so a save
// names each price column once.
EnlaceTemporadas EnlazaTemporadas(const std::function<QString(const QString &clave)> &cfg);

// The configuration message for the refused settings ("" when none).
QString MensajeTemporadas(const EnlaceTemporadas &e);
