// SPDX-License-Identifier: GPL-3.0-or-later
#include "safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "ein Verzeichnis";
    if (S_ISFIFO(mode)) return "eine benannte Pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "ein Gerät";
    if (S_ISSOCK(mode)) return "ein Socket";
    return "keine Datei mit festem Inhalt";
}

std::string limitText(std::size_t limit)
{
    if (limit % (1u << 20) == 0) return std::to_string(limit >> 20) + " MiB";
    return std::to_string(limit) + " Bytes";
}

// The byte order marks of UTF-32 first: FF FE 00 00 starts with UTF-16's.
const char* wideEncoding(std::string_view b)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 4 && ((at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) ||
                          (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF)))
        return "UTF-32";
    if (b.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF)))
        return "UTF-16";
    return nullptr;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// The system's own texts are English on most school machines (and on the
// projector), so each reason an admin meets gets German words of its own.
std::string fileErrorText(int err)
{
    switch (err) {
        case EACCES:
        case EPERM:
            return "keine Leseberechtigung";
        case ENOENT:
            return "die Datei gibt es nicht";
        case ENOTDIR:
            return "ein Teil des Pfads ist kein Verzeichnis";
        case ELOOP:
            return "zu viele symbolische Verknüpfungen (vielleicht ein Kreis)";
        case EISDIR:
            return "das ist ein Verzeichnis";
        case EIO:
            return "Ein-/Ausgabefehler des Datenträgers";
        case ENAMETOOLONG:
            return "der Pfad ist zu lang";
        case EMFILE:
        case ENFILE:
            return "zu viele offene Dateien";
        case ENOMEM:
            return "nicht genug Arbeitsspeicher";
        case ENXIO:
        case ENODEV:
            return "das Gerät gibt es nicht";
        case EOVERFLOW:
        case EFBIG:
            return "die Datei ist zu groß";
        case ESTALE:
            return "die Netzwerkfreigabe ist nicht mehr erreichbar";
        case ETXTBSY:
        case EBUSY:
            return "die Datei ist gerade belegt";
        case EAGAIN:
            return "die Datei ist gerade gesperrt";
        case EINTR:
            return "das Lesen wurde unterbrochen";
        default:
            return "Systemfehler " + std::to_string(err);
    }
}

std::size_t characterCount(std::string_view utf8)
{
    std::size_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

namespace {

// The bytes of `fd` into `bytes`, up to one byte over `limit`: room for
// `size` (what stat gave) and one byte more, which tells a file that grew; a
// file that grows (or a /proc file of size 0) gets more room up to one byte
// over the limit. 0, or the errno of the failure.
// The stat size and the limit come from one call.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
int readUpTo(int fd, std::size_t size, std::size_t limit, std::string& bytes)
{
    const std::size_t ceiling = limit + 1;
    std::size_t have = 0;
    try {
        bytes.resize(std::min(size + 1, ceiling));
        for (;;) {
            if (have == bytes.size()) {
                if (have >= ceiling) break;
                bytes.resize(std::min(std::max<std::size_t>(2 * have, 4096), ceiling));
            }
            const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) break;
            have += static_cast<std::size_t>(n);
        }
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    bytes.resize(have);
    return 0;
}

}  // namespace

FileBytes readConfigFile(const std::filesystem::path& file, std::string_view role,
                         std::size_t limit)
{
    FileBytes r;
    const std::string who(role);
    const auto fail = [&](std::string text) {
        r.bytes.clear();
        r.error = std::move(text);
        return std::move(r);
    };
    const auto systemError = [&](int err) {
        return fail(who + " kann nicht gelesen werden: " + fileErrorText(err) + ".");
    };
    const auto notRegular = [&](mode_t mode) {
        return fail(who + " ist keine normale Datei, sondern " + kindOf(mode) + ".");
    };
    const auto tooBig = [&] {
        return fail(who + " ist größer als " + limitText(limit) +
                    "; so groß ist keine echte Datei dieser Art.");
    };

    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT) {
            FileBytes m = systemError(err);
            m.missing = true;
            return m;
        }
        return systemError(err);
    }
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);

    // Non-blocking, in case the name was swapped for a FIFO since the check.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        const int err = errno;
        FileBytes e = systemError(err);
        e.missing = err == ENOENT;
        return e;
    }
    if (::fstat(fd.get(), &st) != 0) return systemError(errno);
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit) return tooBig();

    if (const int err = readUpTo(fd.get(), static_cast<std::size_t>(st.st_size), limit, r.bytes))
        return systemError(err);
    if (r.bytes.size() > limit) return tooBig();
    r.bytes.shrink_to_fit();
    if (const char* wide = wideEncoding(r.bytes))
        return fail(who + " ist als " + wide +
                    " gespeichert (z. B. „Unicode“ im Windows-Editor); bitte als UTF-8 "
                    "speichern.");
    return r;
}
