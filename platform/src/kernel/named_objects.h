// The namespace of named kernel objects. Within a process a name stands for one
// object (events and mutexes share the namespace); across the processes of one
// device, existence is seen through a lock file per name in the device's run/
// folder: every process holding an object of that name holds a shared flock on
// it. Ownership and signal state stay within the process.
//
// Lock files are named from the object name by hex-encoding its UTF-8 bytes (or
// a hash of them for long names), so a name can never form a path outside run/.
#pragma once

#include <functional>
#include <memory>

#include "kernel/waitable.h"
#include "platform/wide_string.h"

namespace quorix::kernel {

// Keeps a name alive on the device while an object holds it.
class DeviceNameLock;

using NamedObjectMaker =
    std::function<std::shared_ptr<WaitableObject>(bool existedElsewhere, std::shared_ptr<DeviceNameLock> nameLock)>;

// The object with this name: the process's existing one (*existed = true), or a
// new one from make, which must keep nameLock for its lifetime (*existed tells
// whether another process of the device holds the name). Null with the last
// error set when the device lock cannot be taken.
std::shared_ptr<WaitableObject> OpenOrCreateNamedObject(WideStringView name, const NamedObjectMaker& make, bool* existed);

// The lock file name used for an object name (exposed for tests).
std::string DeviceLockFileName(WideStringView name);

}  // namespace quorix::kernel
