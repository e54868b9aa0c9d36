#pragma once
// The suite's configuration-file object: reads and writes one key of an INI
// file the way the suite's other programs read it. Windows-1252 text, CR LF
// line ends, or UTF-16 or UTF-8 with its byte-order mark; section and key
// names found without regard to letter case; writing keeps the file's
// encoding and every other line byte for byte (comments, blank lines,
// other sections, their line ends).
// A section repeated in the file is the first of that name, as the system's
// own profile functions take it: keys under a later one are not seen, and a
// write goes into the first.
#include <QString>

namespace util {

class UtilIni {
public:
    // The stored text, blanks around it removed and one pair of enclosing
    // quotes dropped; the default when the file, section or key is missing.
    static QString LeerIni(const QString &archivo, const QString &seccion, const QString &clave,
                           const QString &porDefecto = QString());
    // Writes key=value into the section, adding the section or the key at
    // its end when missing and creating the file when it does not exist.
    // False when the file cannot be written, or when the section, key or
    // value would break the file's lines (line breaks; "=" or a leading "["
    // in a key; "]" in a section).
    static bool GrabarIni(const QString &archivo, const QString &seccion, const QString &clave,
                          const QString &valor);

    // A file is read whole at each call: one past this size is damaged
    // and is neither read nor written.
    static constexpr qint64 kLargoMaximo = 16 << 20;
    // Why the file cannot be used (not a regular file, past the size,
    // unreadable), as a message naming it; empty when it can be, or when
    // it does not exist yet.
    static QString Problema(const QString &archivo);

    // Folder of files named without one (the suite configuration file's
    // folder, set by the installation settings); the current folder when
    // unset.
    static void SetDefaultFolder(const QString &folder);
    // The file the object works on for a name: backslashes as separators,
    // a bare name in the default folder, and an existing file of the same
    // name in another letter case preferred (the suite writes "kt412vx.ini"
    // and "KT412vx.INI" alike).
    static QString ResolvePath(const QString &archivo);
};

} // namespace util
