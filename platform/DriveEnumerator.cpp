/*
 * Takes a snapshot of the mount table, sorts out the volumes a user cares about, and hands them
 * out one per call. The constructor filters, classifies and sorts the mounts, so later mounts do
 * not appear; next then looks up the label and free space of one volume at the time of the call.
 * The optical check reads the mount table afresh and finds the mount that holds a path.
 */
#include "platform/DriveEnumerator.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mntent.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/SystemServices.h"
#include "platform/TextHelpers.h"

namespace orvan {

namespace {

struct MountLine {
    std::string device;
    std::string mountPoint;
    std::string fileSystem;
};

std::vector<MountLine> readMountTable(const std::string& path)
{
    std::vector<MountLine> lines;
    // The "e" closes the table's descriptor in any program started meanwhile.
    FILE* table = ::setmntent(path.c_str(), "re");
    if (!table)
        return lines;
    mntent entry;
    char buffer[4096];
    // The entry's fields point into buffer, which the next call overwrites, so each line is copied
    // into strings here.
    while (::getmntent_r(table, &entry, buffer, sizeof buffer))
        lines.push_back({entry.mnt_fsname, entry.mnt_dir, entry.mnt_type});
    ::endmntent(table);
    return lines;
}

bool oneOf(const std::string& value, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return value == n; });
}

const char* typeName(int type)
{
    switch (type) {
    case DriveEnumerator::removable: return "Removable Disk";
    case DriveEnumerator::fixed: return "Local Drive";
    case DriveEnumerator::network: return "Network Drive";
    case DriveEnumerator::optical: return "CD/DVD Drive";
    default: return "";
    }
}

// Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole text is returned.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool readFlag(const std::string& path)
{
    std::ifstream in(path);
    int value = 0;
    return (in >> value) && value == 1;
}

// A partition's removable flag is its disk's.
bool isRemovableDevice(const std::string& device, const std::string& blockDevices)
{
    const std::string entry = blockDevices + "/" + baseName(device);
    char* real = ::realpath(entry.c_str(), nullptr);
    if (!real)
        return false;
    // The resolved folder of a partition lies inside its disk's: for sdb1 it ends in "sdb/sdb1"
    // and holds a file named partition, so the last part is dropped and "sdb/removable" is read.
    std::string folder = real;
    std::free(real);
    if (::access((folder + "/partition").c_str(), F_OK) == 0)
        folder = folder.substr(0, folder.rfind('/'));
    return readFlag(folder + "/removable");
}

// Names in the labels folder escape bytes as \xNN.
std::string unescapeLabel(const std::string& name)
{
    std::string out;
    for (size_t k = 0; k < name.size(); ++k) {
        unsigned value;
        // All four characters of an escape must be there: "My\x20Disk" becomes "My Disk", while a
        // cut-off escape at the end is copied as it stands.
        if (name[k] == '\\' && k + 3 < name.size() && name[k + 1] == 'x' &&
            std::sscanf(name.substr(k + 2, 2).c_str(), "%2x", &value) == 1) {
            out += char(value);
            k += 3;
        } else {
            out += name[k];
        }
    }
    return out;
}

std::string volumeLabel(const std::string& device, const std::string& labels)
{
    std::string found;
    if (device.rfind("/dev/", 0) != 0)
        return found;
    if (DIR* dir = ::opendir(labels.c_str())) {
        while (const dirent* item = ::readdir(dir)) {
            char target[PATH_MAX];
            // Entries that are not links, such as "." and "..", fail here and are skipped. The
            // call adds no terminator, hence the byte held back.
            const ssize_t n = ::readlinkat(::dirfd(dir), item->d_name, target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = '\0';
            // The links are usually relative, such as "../../sdb1", so only the last parts of the
            // two paths can be compared.
            if (baseName(target) == baseName(device)) {
                found = unescapeLabel(item->d_name);
                break;
            }
        }
        ::closedir(dir);
    }
    return found;
}

std::string mountPointOf(const char* path, const std::vector<MountLine>& lines, std::string* fileSystem)
{
    std::string full = path;
    // Links are resolved first, because a link may lead to another volume; a path that cannot be
    // resolved is used as given.
    if (char* real = ::realpath(path, nullptr)) {
        full = real;
        std::free(real);
    }
    std::string best;
    for (const MountLine& line : lines) {
        const std::string& m = line.mountPoint;
        // The slash test stops "/media/a" from claiming "/media/ab". The root needs its own case
        // because its slash is already part of the prefix.
        const bool inside = full == m || m == "/" || (full.rfind(m, 0) == 0 && full.size() > m.size() && full[m.size()] == '/');
        // The longest mount point is the innermost volume. Equal lengths replace the earlier find,
        // because a later mount on the same point covers it.
        if (inside && m.size() >= best.size()) {
            best = m;
            *fileSystem = line.fileSystem;
        }
    }
    return best;
}

} // namespace

// The file system is judged before the device, since a disc also has a device under "/dev/" and
// would otherwise pass for a fixed or removable drive. The block device folder is consulted only
// when the name alone does not decide.
int DriveEnumerator::classify(const std::string& fs, const std::string& device, const std::string& blockDevices)
{
    if (oneOf(fs, {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs",
                   "pstore", "bpf", "mqueue", "hugetlbfs", "autofs", "configfs", "fusectl", "binfmt_misc", "efivarfs",
                   "rpc_pipefs", "nsfs", "selinuxfs", "tmpfs", "ramfs", "squashfs", "fuse.gvfsd-fuse", "fuse.portal"}))
        return 0;
    if (oneOf(fs, {"iso9660", "udf"}))
        return optical;
    if (oneOf(fs, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p", "davfs",
                   "fuse.sshfs", "fuse.glusterfs", "fuse.davfs2", "fuse.rclone", "fuse.s3fs"}))
        return network;
    if (fs == "overlay")
        return fixed;
    if (device.rfind("/dev/", 0) == 0)
        return isRemovableDevice(device, blockDevices) ? removable : fixed;
    return other;
}

DriveEnumerator::DriveEnumerator() : DriveEnumerator(Sources{}) {}

DriveEnumerator::DriveEnumerator(const Sources& sources) : labels_(sources.labels)
{
    for (const MountLine& line : readMountTable(sources.mountTable)) {
        // With a capacity of 260, mount points of 252 characters or more are left out.
        if (line.mountPoint.empty() || line.mountPoint[0] != '/' || line.mountPoint.size() >= textCapacity - 8)
            continue;
        const int type = classify(line.fileSystem, line.device, sources.blockDevices);
        if (type == 0)
            continue;
        // A later mount on the same point hides the earlier one.
        auto same = std::find_if(volumes_.begin(), volumes_.end(), [&](const Volume& v) { return v.mountPoint == line.mountPoint; });
        if (same != volumes_.end())
            *same = {line.mountPoint, line.device, type};
        else
            volumes_.push_back({line.mountPoint, line.device, type});
    }
    // Byte order puts a parent before the mounts inside it: "/", then "/home", then "/home/data".
    std::sort(volumes_.begin(), volumes_.end(), [](const Volume& a, const Volume& b) { return a.mountPoint < b.mountPoint; });
}

int DriveEnumerator::next(char* label, char* freeText)
{
    if (nextIndex_ >= volumes_.size())
        return 0;
    const Volume& volume = volumes_[nextIndex_++];
    // Set before the texts are built, and left alone at the end of the list, so root keeps naming
    // the last volume returned.
    root_ = volume.mountPoint;

    std::string name = volumeLabel(volume.device, labels_);
    // A full 239-byte label leaves 17 bytes for the mount point beside the brackets, space and
    // terminator; snprintf cuts the rest.
    if (name.size() > maxLabelLength)
        name.resize(maxLabelLength);
    if (name.empty())
        name = typeName(volume.type);
    if (label)
        std::snprintf(label, textCapacity, "%s (%s)", name.c_str(), volume.mountPoint.c_str());

    if (freeText) {
        // Stands unless the query below succeeds and reports a size above zero.
        copyBounded(freeText, "No media", textCapacity);
        struct statvfs info;
        if (::statvfs(volume.mountPoint.c_str(), &info) == 0 && info.f_blocks > 0) {
            char available[64], total[64];
            // Widening before the multiplication avoids overflow where the block counts are 32
            // bits wide: 2,000,000 blocks of 4096 bytes are already 8,192,000,000.
            formatByteSize(available, sizeof available, int64_t(uint64_t(info.f_bavail) * info.f_frsize));
            formatByteSize(total, sizeof total, int64_t(uint64_t(info.f_blocks) * info.f_frsize));
            std::snprintf(freeText, textCapacity, "%s free of %s", available, total);
        }
    }
    return volume.type;
}

bool isOpticalVolume(const char* path, const std::string& mountTable)
{
    if (!path || !path[0])
        return false;
    // Stays empty when no mount holds the path, which makes the answer false.
    std::string fileSystem;
    mountPointOf(path, readMountTable(mountTable), &fileSystem);
    return oneOf(fileSystem, {"iso9660", "udf"});
}

} // namespace orvan
