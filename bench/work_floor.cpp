// Times, alone and on one thread, each piece of work that GO and the listing cannot do without, with the
// libraries the tool uses: the walk of the folder; opening, examining, reading and closing each file;
// each file's MD5 (OpenSSL's, through the tool's own wrapper); its CRC-32 and its deflate at level 6
// (libdeflate's, whole files or the same chunks as GO, with the same quick trial that sends data which
// will not shrink to stored blocks, where no deflating is needed); writing the archive's bytes (the
// entries with their headers, and the central directory) to one file; and the MD5 of those bytes. Run
// it with the folder in the page cache: what it times is the processor's work, not the disk's.
//
// Each piece is timed around its own calls only, so one run gives them all. Besides the sums it prints
// the longest spans that cannot be split across threads: the MD5 of the largest file, and the archive's
// MD5 and its writing, each one stream in the archive's order.
//
// usage: work_floor FOLDER SCRATCH_FILE   (SCRATCH_FILE is written, then removed)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libdeflate.h>

#include "utils/platform/md5.h"
#include "utils/zip/archive_limits.h"
#include "utils/zip/incompressible_data.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PieceTimes {
    double walk = 0;
    double open_read_close = 0;
    double file_md5 = 0;
    double crc32 = 0;
    double deflate = 0;
    double archive_write = 0;
    double archive_md5 = 0;
    double largest_file_md5 = 0;
    std::size_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t archive_bytes = 0;
};

// Adds the seconds that work takes to total and returns them.
template <class Work>
double timed(double& total, Work work)
{
    const auto start = Clock::now();
    work();
    const double spent = std::chrono::duration<double>(Clock::now() - start).count();
    total += spent;
    return spent;
}

[[noreturn]] void fail(const std::string& what, const std::string& path)
{
    std::fprintf(stderr, "%s %s: %s\n", what.c_str(), path.c_str(), std::strerror(errno));
    std::exit(1);
}

// Every regular file below folder, in the order the directories give them.
void walk(const std::string& folder, std::vector<std::string>& files)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) fail("cannot open folder", folder);
    std::vector<std::string> folders;
    while (const dirent* found = ::readdir(listing)) {
        const std::string name = found->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        unsigned char type = found->d_type;
        if (type == DT_UNKNOWN) {
            struct stat facts{};
            if (::lstat(path.c_str(), &facts) != 0) fail("cannot examine", path);
            type = S_ISDIR(facts.st_mode) ? DT_DIR : S_ISREG(facts.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) folders.push_back(path);
        else if (type == DT_REG) files.push_back(path);
    }
    ::closedir(listing);
    for (const std::string& below : folders) walk(below, files);
}

class Deflater {
public:
    Deflater() : compressor_(libdeflate_alloc_compressor(6))
    {
        if (!compressor_) std::exit(1);
    }
    ~Deflater() { libdeflate_free_compressor(compressor_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The bytes the archive holds for piece: its deflated copy, or the piece itself when the trial says
    // it will not shrink (stored blocks add a few bytes per 64 KiB, left out here).
    std::string_view deflate(std::string_view piece)
    {
        if (utils::looks_incompressible(piece)) return piece;
        output_.resize(libdeflate_deflate_compress_bound(compressor_, piece.size()));
        const std::size_t written =
            libdeflate_deflate_compress(compressor_, piece.data(), piece.size(), output_.data(), output_.size());
        return {output_.data(), written};
    }

private:
    libdeflate_compressor* compressor_;
    std::vector<char> output_;
};

PieceTimes time_pieces(const std::string& folder, const std::string& scratch_file)
{
    PieceTimes times;
    std::vector<std::string> files;
    timed(times.walk, [&] { walk(folder, files); });
    times.files = files.size();

    const utils::ArchiveLimits limits;
    const int archive = ::open(scratch_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (archive < 0) fail("cannot create", scratch_file);
    utils::platform::Md5 archive_md5;
    Deflater deflater;
    std::vector<char> buffer(limits.whole_file_limit_bytes);

    // The archive's bytes, MD5 and written, through a buffer so that tiny files cost no system call each.
    std::string pending;
    const auto write_pending = [&] {
        timed(times.archive_write, [&] {
            for (std::size_t done = 0; done < pending.size();) {
                const ssize_t put = ::write(archive, pending.data() + done, pending.size() - done);
                if (put < 0) fail("cannot write", scratch_file);
                done += static_cast<std::size_t>(put);
            }
        });
        pending.clear();
    };
    const auto add_to_archive = [&](std::string_view bytes) {
        times.archive_bytes += bytes.size();
        timed(times.archive_md5, [&] { archive_md5.update(bytes.data(), bytes.size()); });
        timed(times.archive_write, [&] { pending.append(bytes); });
        if (pending.size() >= limits.chunk_bytes) write_pending();
    };
    // Each entry's local header and its central directory record, with the entry's name; the fields
    // are left zero, filling them costs next to nothing.
    constexpr std::size_t local_header_bytes = 30;
    constexpr std::size_t central_record_bytes = 46;
    std::string central_directory;

    for (const std::string& path : files) {
        const std::string_view entry_name = std::string_view(path).substr(folder.size() + 1);
        add_to_archive(std::string(local_header_bytes, '\0').append(entry_name));
        central_directory.append(central_record_bytes, '\0').append(entry_name);
        int fd = -1;
        struct stat facts{};
        timed(times.open_read_close, [&] {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fstat(fd, &facts) != 0) fail("cannot open", path);
        });
        // Whole files up to the limit, larger ones in chunks, as GO deflates them.
        const std::size_t piece_limit = static_cast<std::uint64_t>(facts.st_size) <= limits.whole_file_limit_bytes
                                            ? limits.whole_file_limit_bytes
                                            : limits.chunk_bytes;
        utils::platform::Md5 file_md5;
        std::uint32_t crc = 0;
        double this_file_md5 = 0;
        for (;;) {
            std::size_t held = 0;
            timed(times.open_read_close, [&] {
                while (held < piece_limit) {
                    const ssize_t got = ::read(fd, buffer.data() + held, piece_limit - held);
                    if (got < 0) fail("cannot read", path);
                    if (got == 0) break;
                    held += static_cast<std::size_t>(got);
                }
            });
            if (held == 0 && facts.st_size != 0) break;
            const std::string_view piece(buffer.data(), held);
            times.bytes += held;
            this_file_md5 += timed(times.file_md5, [&] { file_md5.update(piece.data(), piece.size()); });
            timed(times.crc32, [&] { crc = libdeflate_crc32(crc, piece.data(), piece.size()); });
            std::string_view stored;
            timed(times.deflate, [&] { stored = deflater.deflate(piece); });
            add_to_archive(stored);
            if (held < piece_limit) break;
        }
        this_file_md5 += timed(times.file_md5, [&] { file_md5.digest(); });
        times.largest_file_md5 = std::max(times.largest_file_md5, this_file_md5);
        timed(times.open_read_close, [&] { ::close(fd); });
    }
    add_to_archive(central_directory);
    write_pending();
    timed(times.archive_md5, [&] { archive_md5.digest(); });
    timed(times.archive_write, [&] {
        if (::close(archive) != 0) fail("cannot write", scratch_file);
    });
    ::unlink(scratch_file.c_str());
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER SCRATCH_FILE\n", argv[0]);
        return 2;
    }
    const PieceTimes times = time_pieces(argv[1], argv[2]);
    std::printf("files %zu\n", times.files);
    std::printf("bytes %llu\n", static_cast<unsigned long long>(times.bytes));
    std::printf("archive_bytes %llu\n", static_cast<unsigned long long>(times.archive_bytes));
    std::printf("walk %.4f\n", times.walk);
    std::printf("open_read_close %.4f\n", times.open_read_close);
    std::printf("file_md5 %.4f\n", times.file_md5);
    std::printf("crc32 %.4f\n", times.crc32);
    std::printf("deflate %.4f\n", times.deflate);
    std::printf("archive_write %.4f\n", times.archive_write);
    std::printf("archive_md5 %.4f\n", times.archive_md5);
    std::printf("largest_file_md5 %.4f\n", times.largest_file_md5);
    return 0;
}
