// The credential cipher: round trips, a text safe for comma-separated
// files, and nothing but an empty result for anything that is not ours.
#include "platform/util/Cipher.h"
#include "platform/vb/ErrorVB.h"

#include <gtest/gtest.h>

namespace {

class CipherTest : public ::testing::Test {
protected:
    void SetUp() override { util::SetCipherKey(QByteArrayLiteral("clave de prueba de la instalacion")); }
    void TearDown() override { util::SetCipherKey(QByteArray()); }
};

TEST_F(CipherTest, RoundTripGivesAFieldSafeText)
{
    const QString plains[] = {
        QString(), QStringLiteral("secreto"), QStringLiteral(" con blancos "),
        QStringLiteral("a,b \"c\"\r\nd"), QStringLiteral("ñandú €"), QString(500, QLatin1Char('x')),
    };
    for (const QString &p : plains) {
        const QString c = util::EncryptText(p);
        EXPECT_EQ(util::DecryptText(c), p);
        // The registered-connections file is comma separated, unquoted and trimmed.
        for (QChar bad : {QLatin1Char(','), QLatin1Char('"'), QLatin1Char('\''), QLatin1Char('\r'),
                          QLatin1Char('\n'), QLatin1Char(' ')})
            EXPECT_FALSE(c.contains(bad)) << qPrintable(c);
        EXPECT_NE(c, p);
    }
    // A fresh nonce each time: the same password never gives the same text.
    EXPECT_NE(util::EncryptText(QStringLiteral("x")), util::EncryptText(QStringLiteral("x")));
}

TEST_F(CipherTest, ATextStoredByAnEarlierRunStillDeciphers)
{
    // Written once under this key with a fixed nonce: the stored form must
    // keep reading whatever nonce the next enciphering takes.
    EXPECT_EQ(util::DecryptText(QStringLiteral("QV1.AAECAwQFBgcICQoLDA0ODxAREhMUFRYXQKWhYYHoRauRwpcZu0d8gpbIzH-1FSY")),
              QStringLiteral("demo ñ"));
}

TEST_F(CipherTest, WhatDoesNotDecipherGivesEmpty)
{
    const QString good = util::EncryptText(QStringLiteral("secreto"));
    QString flipped = good;
    const qsizetype mid = flipped.size() / 2;
    flipped[mid] = flipped[mid] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const QString garbage[] = {
        flipped,
        good.left(good.size() - 3),
        QStringLiteral("secreto"),
        QStringLiteral("QV1."),
        QStringLiteral("QV1.!!!!****"),
        QStringLiteral("QV1.AAAA"),
        QString(),
    };
    for (const QString &g : garbage)
        EXPECT_EQ(util::DecryptText(g), QString()) << qPrintable(g);

    // Another installation's key cannot read it either.
    util::SetCipherKey(QByteArrayLiteral("otra clave"));
    EXPECT_EQ(util::DecryptText(good), QString());
}

TEST_F(CipherTest, WithoutAKeyNothingIsEnciphered)
{
    const QString good = util::EncryptText(QStringLiteral("secreto"));
    util::SetCipherKey(QByteArray());
    EXPECT_THROW(util::EncryptText(QStringLiteral("secreto")), vb::ErrorVB);
    EXPECT_EQ(util::DecryptText(good), QString());
}

} // namespace
