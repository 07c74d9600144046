/*
 * Answers libzip's source commands from a file that is already open. zip_file_source allocates a
 * SourceState and hands it to libzip with serve as the callback; libzip passes it back with each
 * command. Reads go through read_at_position, after which serve advances the position that seek
 * and tell also use. A failure is kept in the state until libzip asks for it with
 * ZIP_SOURCE_ERROR. The state lives until ZIP_SOURCE_FREE.
 */
#include "utils/reading/zip_file_source.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "utils/base/errors.h"

namespace utils {

namespace {

// libzip reads the headers of each entry in several small reads (when it opens an archive with
// ZIP_CHECKCONS, every local header): they are served from the file's bytes around them, read at once.
constexpr std::size_t window_bytes = std::size_t{64} << 10;

struct SourceState {
    const platform::InputFile* file;
    zip_uint64_t position = 0;
    zip_error_t error{};
    std::unique_ptr<char[]> window{};
    zip_uint64_t window_start = 0;
    std::size_t window_held = 0;
};

// Reads up to length bytes at the state's position, a short read through the window.
std::size_t read_at_position(SourceState& state, char* data, std::size_t length)
{
    // A read as long as the window gains nothing from it, so it goes straight to the caller's
    // buffer and leaves the window as it was.
    if (length >= window_bytes) return state.file->read_at(state.position, data, length);
    // The first comparison keeps the unsigned subtraction from wrapping when the position lies
    // before the window.
    const bool held = state.position >= state.window_start && state.position - state.window_start < state.window_held;
    if (!held) {
        if (!state.window) state.window.reset(new char[window_bytes]);
        state.window_start = state.position;
        state.window_held = state.file->read_at(state.position, state.window.get(), window_bytes);
    }
    const std::size_t at = static_cast<std::size_t>(state.position - state.window_start);
    // May be less than asked for: with 65536 bytes held from 0, a read of 100 at 65500 gets 36,
    // and the next one, at 65536, refills the window.
    const std::size_t got = std::min(length, state.window_held - at);
    std::copy_n(state.window.get() + at, got, data);
    return got;
}

zip_int64_t serve(void* state_pointer, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* state = static_cast<SourceState*>(state_pointer);
    switch (command) {
    // Only rewinds: the window stays valid across a reopening, as it is tied to file offsets.
    case ZIP_SOURCE_OPEN:
        state->position = 0;
        return 0;
    case ZIP_SOURCE_READ:
        try {
            const std::size_t got = read_at_position(*state, static_cast<char*>(data), static_cast<std::size_t>(length));
            state->position += got;
            return static_cast<zip_int64_t>(got);
        } catch (const FileError&) {
            zip_error_set(&state->error, ZIP_ER_READ, EIO);
            return -1;
        }
    // Nothing to release, since the file belongs to the caller.
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* facts = static_cast<zip_stat_t*>(data);
        zip_stat_init(facts);
        facts->size = state->file->size_bytes();
        facts->mtime = state->file->modified_time();
        facts->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&state->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&state->error);
        delete state;
        return 0;
    case ZIP_SOURCE_SEEK: {
        // Resolves the offset against the start, the position or the end; on failure the position
        // stays unchanged.
        const zip_int64_t position =
            zip_source_seek_compute_offset(state->position, state->file->size_bytes(), data, length, &state->error);
        if (position < 0) return -1;
        state->position = static_cast<zip_uint64_t>(position);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(state->position);
    case ZIP_SOURCE_SUPPORTS:
        // No write commands are listed, so libzip treats the source as read-only; -1 ends the
        // list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

}  // namespace

zip_source_t* zip_file_source(const platform::InputFile& file, zip_error_t* error)
{
    auto* state = new SourceState{&file, 0, {}};
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function_create(serve, state, error);
    // Without a source, ZIP_SOURCE_FREE never comes, so the state is released here.
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
    }
    return source;
}

}  // namespace utils
