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
    // Built aside and made the shared record only once complete: if a manifest line cannot be made,
    // info keeps the previous record.
    ArchiveRecord record;
    record.set("归档人", name);
    record.set("归档时间", get_current_date());
    const std::size_t lines_before = md5s.size();
    try {
        record.set("归档文件", create_md5_info(path, listener.control_for(ArchivingStep::manifest_lines)));
    } catch (const Cancelled&) {
        // Abandoned before anything was shown: this GO leaves no trace.
        md5s.resize(lines_before);
        return ArchivingOutcome::abandoned;
    }
    info = std::move(record);
    listener.record_made(info);

    try {
        // What this GO recorded, so that the archive is checked against exactly that.
        const std::span<const std::string> recorded(md5s.begin() + static_cast<std::ptrdiff_t>(lines_before), md5s.end());
        compress_folder_as_recorded(path, recorded, listener.control_for(ArchivingStep::archive));
        listener.log("备份文件成功！" + path + ".zip");
        WorkControl manifests = listener.control_for(ArchivingStep::manifest_files);
        manifests.cancel_requested = nullptr;
        create_md5_file(path);
        listener.log("MD5生成成功！" + path + ".md5");
        create_md5_file(path + ".zip", manifests);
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
