/*
 * Calls the text, date and system helpers directly and compares their answers, mostly through
 * tables of inputs and expected results whose failing row is printed. The text tests need no
 * preparation. The date test changes the default locale, which the whole process shares, and puts
 * the C locale back before it checks today's date. The system tests use the machine they run on:
 * the test program itself is the process to be found, and a small shell script in a temporary
 * folder is the program to be started.
 */
#include "core/unitfunciones_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace F = TFrmFunciones;

TEST(TextHelpers, PositionsCountFromOne) {
    // Both ends are included, so 2 to 4 of "abcdef" is "bcd". The length is to - from + 1, taken
    // before a start below 1 is moved up to 1: 0..2 and -1..1 both ask for three letters and give
    // "abc". An end past the text is cut, and a reversed range or a start past the end gives an
    // empty text.
    const std::tuple<const char*, int, int, const char*> sub[] = {
        {"abcdef", 2, 4, "bcd"}, {"abcdef", 0, 2, "abc"}, {"abcdef", 5, 10, "ef"}, {"abcdef", -1, 1, "abc"},
        {"abcdef", 3, 2, ""},    {"abcdef", 7, 9, ""},    {"", 1, 3, ""},          {"abcdef", 1, 1, "a"}};
    for (auto [text, from, to, expected] : sub)
        EXPECT_EQ(F::SubCadena(text, from, to), expected) << text << " " << from << ".." << to;

    // The number is the last position counted from 0, so 2 gives three letters, 0 gives one and -1
    // gives none.
    const std::tuple<const char*, int, const char*> first[] = {
        {"abcdef", 2, "abc"}, {"ab", 5, "ab"}, {"abc", 0, "a"}, {"abc", -1, ""}};
    for (auto [text, k, expected] : first)
        EXPECT_EQ(F::PrimerasLetras(text, k), expected) << text << " " << k;
}

TEST(TextHelpers, SplittingAtASeparator) {
    // The cut falls at the first separator, which is dropped, and spaces around it stay: "a--b"
    // gives "a" and "-b". Without a separator the whole text is the head and the rest is empty.
    const std::tuple<const char*, char, const char*, const char*> cases[] = {
        {"12 - Bar", '-', "12 ", " Bar"},
        {"12", '-', "12", ""},
        {"a--b", '-', "a", "-b"},
        {"-x", '-', "", "x"},
        {"", '-', "", ""},
        {"1 - Default", '-', "1 ", " Default"}};
    for (auto [text, sep, head, rest] : cases) {
        // Descomponer() leaves the rest in its argument, so it gets a copy it may change.
        // Descomponer2() returns the same head and must leave its argument as it was.
        QString t = text;
        EXPECT_EQ(F::Descomponer(t, sep), head) << text;
        EXPECT_EQ(t, rest) << text;
        const QString kept = text;
        EXPECT_EQ(F::Descomponer2(kept, sep), head) << text;
        EXPECT_EQ(kept, text);
    }
}

TEST(TextHelpers, PaddingNeverShortensALongerText) {
    // On the right the fill is repeated and cut to the width: "7" with "ab" to 4 gives "7aba". On
    // the left the whole fill is put once for each missing place, so three places give "ababab7",
    // which is longer than 4. An empty fill returns the text unchanged.
    const std::tuple<const char*, const char*, int, bool, const char*> cases[] = {
        {"7", "0", 3, true, "007"},  {"12345", "0", 3, true, "12345"}, {"12345", "0", 3, false, "12345"},
        {"7", "0", 3, false, "700"}, {"7", "ab", 4, false, "7aba"},    {"7", "ab", 4, true, "ababab7"},
        {"", "0", 2, true, "00"},    {"abc", "0", 3, true, "abc"},     {"7", "", 3, true, "7"}};
    for (auto [text, fill, n, left, expected] : cases)
        EXPECT_EQ(F::Rellena(text, fill, n, left), expected)
            << text << " " << fill << " " << n << " " << left;
    EXPECT_EQ(F::RellenaAntiguo("ab", "-", 5), "ab---");
    EXPECT_EQ(F::RellenaAntiguo("abcdef", "-", 5), "abcdef");
}

TEST(TextHelpers, SmallTextRules) {
    EXPECT_EQ(F::CambiarChar("1,5,7", ',', '.'), "1.5.7");
    EXPECT_EQ(F::CambiarChar("abc", 'x', 'y'), "abc");
    EXPECT_EQ(F::NumerosSolo("B-12.5x"), "125");
    EXPECT_EQ(F::NumerosSolo("no digits"), "");
    // One occurrence goes, the first: the second "ab" in "xabyab" stays.
    EXPECT_EQ(F::QuitarSubCadena("ab", "xabyab"), "xyab");
    EXPECT_EQ(F::QuitarSubCadena("zz", "abc"), "abc");
    EXPECT_EQ(F::QuitarSubCadena("", "abc"), "abc");
    EXPECT_EQ(F::limpiatexto("  Año <b>x</b> "), "  Año <b>x</b> ");
}

TEST(TextHelpers, ParentFolderKeepsItsTrailingSeparator) {
    // A separator at the end does not count as a level, so "C:\a\b\" and "C:\a\b" have the same
    // parent. Both kinds of slash are understood, and a bare name or the root itself gives an
    // empty text.
    const std::pair<const char*, const char*> cases[] = {{"C:\\prog\\", "C:\\"},
                                                         {"prog", ""},
                                                         {"C:\\a\\b\\", "C:\\a\\"},
                                                         {"C:\\a\\b", "C:\\a\\"},
                                                         {"/opt/vek/bin/", "/opt/vek/"},
                                                         {"/opt/vek", "/opt/"},
                                                         {"/opt", "/"},
                                                         {"/", ""},
                                                         {"", ""}};
    for (auto [path, parent] : cases)
        EXPECT_EQ(F::SubirNivel(path), parent) << path;
}

TEST(TextHelpers, FriendlyWebNames) {
    // Spanish accents are dropped, while "ü" and "_" stay. The comma and the space in "nuevo,
    // 2024" give a hyphen each, but the pair before the x in the second row gives just one, and a
    // closing "!" or quote leaves none.
    const std::pair<const char*, const char*> cases[] = {{"Año nuevo, 2024!", "Ano-nuevo--2024"},
                                                         {"Café/Té+Ñu*\"x\"", "Cafe-Te-Nu-x"},
                                                         {"ÁÉÍÓÚ áéíóú", "AEIOU-aeiou"},
                                                         {"Pan.Integral", "Pan-Integral"},
                                                         {"Müsli_Bio", "Müsli_Bio"}};
    for (auto [text, friendly] : cases)
        EXPECT_EQ(F::creafriendly(QString::fromUtf8(text)), QString::fromUtf8(friendly));
}

TEST(TextHelpers, InstallationIdShiftsEveryCharacterAlike) {
    QString id = F::DameIdInstalacion("  CAJA1 17/05/2024 ");
    const QString plain = "CAJA1 17/05/2024";
    ASSERT_EQ(id.length(), plain.length());
    // The shift is measured on the first character and then required of the others, so the test
    // fixes its range, 1 to 31, and not its exact value. The outer spaces must be gone before the
    // shift, or the lengths would differ.
    int offset = id.at(0).unicode() - plain.at(0).unicode();
    EXPECT_GT(offset, 0);
    EXPECT_LT(offset, 32);
    for (int i = 0; i < plain.length(); ++i)
        EXPECT_EQ(id.at(i).unicode() - plain.at(i).unicode(), offset) << i;
    EXPECT_EQ(F::DameIdInstalacion(plain), id);
}

TEST(DateHelpers, PartsOfADateInTheShortFormat) {
    struct Case {
        QLocale locale;
        const char* date;
        const char* year;
        const char* month;
        const char* day;
    };
    // The first and third rows are both 5 March 2024: Spain writes the day first, the United
    // States the month. Two-digit years land in either century (99 is 1999, 24 is 2024), an ISO
    // date is read too, and unreadable text gives three empty answers.
    const Case cases[] = {
        {QLocale(QLocale::Spanish, QLocale::Spain), "5/3/24", "2024", "03", "05"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "31/12/99", "1999", "12", "31"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "3/5/24", "2024", "03", "05"},
        {QLocale(QLocale::German, QLocale::Germany), "05.03.24", "2024", "03", "05"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "2024-03-05", "2024", "03", "05"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "not a date", "", "", ""},
    };
    for (const Case& c : cases) {
        // The helpers take no locale, so the order of day and month comes from the default set
        // here before the calls.
        QLocale::setDefault(c.locale);
        EXPECT_EQ(F::ANO(c.date), c.year) << c.date;
        EXPECT_EQ(F::Mes(c.date), c.month) << c.date;
        EXPECT_EQ(F::dia(c.date), c.day) << c.date;
    }
    QLocale::setDefault(QLocale::c());
    QDate today = QDate::currentDate();
    EXPECT_EQ(F::ANO(), today.toString("yyyy"));
    EXPECT_EQ(F::Mes(""), today.toString("MM"));
    EXPECT_EQ(F::dia(""), today.toString("dd"));
}

TEST(SystemHelpers, ComputerNameAndPrivileges) {
    QString name = F::DameNombrePC();
    EXPECT_LE(name.length(), 15);
    EXPECT_TRUE(QSysInfo::machineHostName().startsWith(name));
    EXPECT_FALSE(F::EnablePrivilege("SeDebugPrivilege", true));
}

TEST(SystemHelpers, RunningProgramsAndServices) {
    // The test program is the one process sure to be running, and asking in capitals and in small
    // letters shows that case does not matter.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_TRUE(F::BuscaProceso(self.toUpper()));
    EXPECT_TRUE(F::BuscaProceso(self.toLower()));
    EXPECT_FALSE(F::BuscaProceso("no-such-program-vek-h5"));

    EXPECT_TRUE(F::isRunning(self.left(15)));
    EXPECT_FALSE(F::isRunning("no-such-service-vek"));
    // A path in front of a running name must not match, and an empty name matches nothing.
    EXPECT_FALSE(F::isRunning("../" + self));
    EXPECT_FALSE(F::isRunning(""));
    EXPECT_TRUE(F::Esperar(self.left(15), 0)); // asked once even with no time
    EXPECT_FALSE(F::Esperar("no-such-service-vek", 30));
}

TEST(SystemHelpers, AProgramStartsWithoutAShell) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath("start.sh");
    {
        // The block ends the life of the QFile, so the script is written out and closed before it
        // is started.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    }
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_GT(F::ejecutarProceso(script), 0);
    // Wait a bounded while for the program to leave its mark.
    for (int i = 0; i < 500 && !QFile::exists(dir.filePath("ran")); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(dir.filePath("ran")));

    // The whole text must be taken as the name of one program, which does not exist, so the result
    // is 0. A shell would split it at the semicolon and create the file looked for below.
    const QString hostile = "true; touch " + dir.filePath("pwned");
    EXPECT_EQ(F::ejecutarProceso(hostile), 0);
    EXPECT_EQ(F::ejecutarProceso(dir.filePath("missing.sh")), 0);
    EXPECT_EQ(F::ejecutarProceso(""), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
}
