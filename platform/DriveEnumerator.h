#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvan {

// The mounted volumes, one at a time in mount-point order, with their kind, a label for the
// user and their free space. Kernel and memory file systems are left out.
class DriveEnumerator {
public:
    enum Type { other = 1, removable = 2, fixed = 3, network = 4, optical = 5 };
    static constexpr size_t textCapacity = 260;
    static constexpr size_t maxLabelLength = 239;

    // Where the system describes its volumes; tests point these at fixtures.
    struct Sources {
        std::string mountTable = "/proc/self/mounts";
        std::string blockDevices = "/sys/class/block";
        std::string labels = "/dev/disk/by-label";
    };

    DriveEnumerator();
    explicit DriveEnumerator(const Sources& sources);

    // The next volume's type, or 0 when none is left. label: the volume label, or the type's
    // name, followed by " (<mount point>)"; freeText (may be null): "No media", or the space
    // available to the caller and the total size joined by " free of ". Both textCapacity.
    int next(char* label, char* freeText);
    // The mount point of the volume next returned last, without a trailing "/" except for "/".
    const char* root() const { return root_.c_str(); }

    // The type of a file system on a device, as the enumerator classifies it; 0 when it is
    // left out.
    static int classify(const std::string& fileSystem, const std::string& device, const std::string& blockDevices);

private:
    struct Volume {
        std::string mountPoint;
        std::string device;
        int type;
    };
    std::vector<Volume> volumes_;
    size_t nextIndex_ = 0;
    std::string root_;
    std::string labels_;
};

// True when the volume holding path is an optical disc (from the given mount table).
bool isOpticalVolume(const char* path, const std::string& mountTable = "/proc/self/mounts");

} // namespace orvan
