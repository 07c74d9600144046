#pragma once
// Reading and writing whole files by their shown paths, with every failure checked and reported as a
// FileError naming the path and the OS's own message.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace utils::platform {

// A regular file open for reading. Opening never blocks: a FIFO, socket or device is refused with
// "not a regular file" before anything is read from it.
class InputFile {
public:
    // Throws FileError when the file cannot be opened or is not a regular file.
    explicit InputFile(const std::string& shown_path);
    // The file opened when shown_path names a regular file; null when it is missing or names something
    // else (a folder, a FIFO). Throws FileError when it is there but cannot be opened.
    static std::unique_ptr<InputFile> open_if_regular(const std::string& shown_path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to size bytes; returns 0 only at the end of the file. Throws FileError.
    std::size_t read(void* buffer, std::size_t size);
    // Reads until size bytes are in buffer or the file ends; returns the number read. Throws FileError.
    std::size_t read_fully(void* buffer, std::size_t size);
    // Reads up to size bytes at offset, leaving read()'s position alone; returns 0 only at the end of
    // the file. Several threads may read one file so at once (on Windows their reads take turns):
    // whatever its path names meanwhile, they all read the file that was opened. Throws FileError.
    std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size) const;

    const std::string& shown_path() const noexcept { return shown_path_; }
    // The size when the file was opened.
    std::uint64_t size_bytes() const noexcept { return size_bytes_; }
    // The last modification time when the file was opened, as seconds since the epoch.
    std::time_t modified_time() const noexcept { return modified_time_; }

    // Throws FileError ("it changed while it was read") when the file's size or modification time is
    // no longer what it was when it was opened. Called once its bytes are read: a writer that was at
    // work meanwhile may have left them torn.
    void check_unchanged() const;

private:
    // Not yet open.
    InputFile(const std::string& shown_path, std::nullptr_t) : shown_path_(shown_path) {}
    // Opens; with refuse_quietly, a missing or irregular file gives false instead of a FileError.
    bool open(bool refuse_quietly);
    // One read from the system. Throws FileError.
    std::size_t read_some(void* buffer, std::size_t size);

    std::string shown_path_;
    std::uint64_t size_bytes_ = 0;
    std::time_t modified_time_ = 0;
    // The modification time at the system's own resolution, for telling a change apart.
    std::uint64_t modified_ticks_ = 0;
    std::uint64_t bytes_read_ = 0;
    bool at_end_ = false;  // a short read has reached the end
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Throws FileError when read_bytes, the bytes read up to the end of a file opened from shown_path, are
// not opened_size_bytes: the file changed while it was read.
void check_read_size(std::uint64_t read_bytes, std::uint64_t opened_size_bytes, const std::string& shown_path);

// A file created (or truncated) for writing. Every write is checked, so a full disk is a FileError
// and never a short file. Bytes already written can be overwritten in place (write_at), which the ZIP
// writer uses to fill in a header once the entry's sizes are known; those passed to the system can be
// read back. Small writes are gathered into one system call per MiB; close() writes what is left.
class OutputFile {
public:
    enum class Creation {
        replace_existing,  // created, or an existing file emptied
        // Only a new file: never a file or link already at that name. It stays locked while open, so
        // remove_abandoned_temporary_files of another run leaves it alone.
        new_locked,
    };
    // Throws FileError when the file cannot be created. Its messages name it named_as when given: a
    // temporary file by the output it becomes, which is what the user knows.
    explicit OutputFile(const std::string& shown_path, Creation creation = Creation::replace_existing,
                        const std::string& named_as = {});
    // Closes without reporting; call close() to learn whether the last bytes reached the disk.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const void* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    // Overwrites bytes at an earlier offset, or writes them past position(), growing the file (the
    // bytes between are the caller's to write); the position for write() stays where it was.
    void write_at(std::uint64_t offset, const void* data, std::size_t size);
    // The number of bytes written so far by write().
    std::uint64_t position() const noexcept { return position_; }
    // The last bytes given to write(), not yet passed to the system: they end at position(). Valid
    // until the next write or write_at.
    std::string_view gathered() const noexcept { return buffer_; }
    // Reads back bytes already passed to the system: all before position() - gathered().size(), or
    // ones that write_at wrote past position(), which it passes to the system at once. It
    // touches nothing that writing changes, so another thread may call it while the writing goes on,
    // as long as no write_at overwrites those bytes meanwhile and it returns before the file is
    // closed. Throws FileError.
    void read_back(std::uint64_t offset, void* data, std::size_t size) const;

    // Passes the gathered bytes to the system, so that the file opened again shows every byte written
    // (nothing is flushed to the disk). Throws FileError.
    void pass_gathered() { write_buffer(); }

    // Flushes to the disk when durable is set (before a rename makes the file visible), then closes.
    // Throws FileError.
    void close(bool durable = false);

    // The name its messages give it.
    const std::string& shown_path() const noexcept { return shown_path_; }

private:
    void write_through(std::uint64_t offset, const void* data, std::size_t size);
    void write_buffer();
    // Has the system start writing the bytes before up_to to the disk, without waiting for them, so
    // that the flush before the rename has only the last of a large file left to wait for.
    void start_writeback(std::uint64_t up_to);
    void close_handle(bool durable);

    std::string shown_path_;
    std::uint64_t position_ = 0;
    // The last bytes given to write(), not yet passed to the system: they end at position_.
    std::string buffer_;
    // Where the writing to the disk was last started from.
    std::uint64_t writeback_from_ = 0;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Moves a finished file over its final name in one step, replacing any file there. Throws FileError.
void replace_file(const std::string& from_shown, const std::string& to_shown);

// Makes new_shown a second name of the file at existing_shown (a hard link), never replacing anything
// there. False when that cannot be done: the file system keeps no such links (FAT, exFAT, many network
// shares), the name is taken, or any other failure; the caller then copies instead.
bool link_file(const std::string& existing_shown, const std::string& new_shown) noexcept;

// Gives the file at to_shown the permissions and the modification time of the file at from_shown, as
// a file that takes another's place keeps them (on Windows, the times). Throws FileError.
void copy_file_attributes(const std::string& from_shown, const std::string& to_shown);

// Removes a file if it is there; used to clean up after a failure, so it reports nothing.
void remove_file_quietly(const std::string& shown_path) noexcept;

}  // namespace utils::platform
