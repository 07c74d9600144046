#include "utils/folder_archiving.h"

#include <exception>
#include <span>

#include "utils/archive.h"
#include "utils/errors.h"
#include "utils/file_facts.h"
#include "utils/manifest.h"

namespace utils {

ArchivingOutcome archive_folder(const std::string& name, const std::string& path, ArchivingListener& listener)
{
    // The shared state is read and written here only: the steps below take what they use.
    const std::string date = get_current_date();
    const std::size_t lines_before = md5s.size();
    try {
        append_folder_manifest_lines(path, md5s, listener.control_for(ArchivingStep::manifest_lines));
    } catch (const Cancelled&) {
        // Abandoned before anything was shown: this GO leaves no trace.
        md5s.resize(lines_before);
        return ArchivingOutcome::abandoned;
    }
    // Made the shared record only once complete: if a manifest line cannot be made, info keeps the
    // previous record.
    info = archive_record(name, date, md5s);
    listener.record_made(info);

    try {
        // What this GO recorded, so that the archive is checked against exactly that.
        const std::span<const std::string> recorded(md5s.begin() + static_cast<std::ptrdiff_t>(lines_before), md5s.end());
        const std::string archive_md5 =
            compress_folder_as_recorded(path, info, recorded, listener.control_for(ArchivingStep::archive));
        listener.log("备份文件成功！" + path + ".zip");
        listener.control_for(ArchivingStep::manifest_files);
        write_manifest_file(path + ".md5", md5s);
        listener.log("MD5生成成功！" + path + ".md5");
        // The archive's MD5 was taken as it was written: it is not read again for its manifest.
        write_manifest_file(path + ".zip.md5", {manifest_line(archive_md5, starred_single_file(path + ".zip"))});
        listener.log("MD5生成成功！" + path + ".zip.md5");
        return ArchivingOutcome::written;
    } catch (const Cancelled&) {
        // The archive step left nothing behind, and no manifest is written for an archive not made.
        listener.log("备份已取消！" + path + ".zip");
        return ArchivingOutcome::cancelled;
    } catch (const std::exception& failure) {
        listener.log(failure_report(failure));
        return ArchivingOutcome::failed;
    }
}

}  // namespace utils
