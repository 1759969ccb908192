#include "support/TemporaryFiles.h"

#include "support/Processes.h"
#include "support/TextHelpers.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <set>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::string_view TemporarySuffix = ".tmp";

// The list of this process's temporary files, read by a signal handler.
// A handler may run at any instruction, so it only walks nodes that are
// never freed and reads names through atomic pointers; the names a node
// points to stay allocated for the life of the process (a node is reused
// for a later file whose name fits).
struct TListedFile {
    std::atomic<char*> Name{nullptr};
    std::unique_ptr<char[]> Buffer;
    std::size_t Capacity = 0;
    TListedFile* Next = nullptr;
};

struct TTemporaryList {
    std::mutex Lock;
    std::atomic<TListedFile*> Head{nullptr};
    std::unordered_map<std::string, TListedFile*> ByName;
    std::vector<TListedFile*> Free;
    std::set<std::string> FoldersCleaned;
};

TTemporaryList& List()
{
    // Never destroyed: a signal may come while static objects go.
    static auto* list = new TTemporaryList;
    return *list;
}

void Add(const std::string& name)
{
    TTemporaryList& list = List();
    const std::lock_guard<std::mutex> guard(list.Lock);
    TListedFile* node = nullptr;
    for (auto it = list.Free.begin(); it != list.Free.end(); ++it) {
        if ((*it)->Capacity > name.size()) {
            node = *it;
            list.Free.erase(it);
            break;
        }
    }
    const bool fresh = node == nullptr;
    if (fresh) {
        node = new TListedFile;
        node->Capacity = name.size() + 1;
        node->Buffer = std::make_unique<char[]>(node->Capacity);
    }
    std::memcpy(node->Buffer.get(), name.c_str(), name.size() + 1);
    node->Name.store(node->Buffer.get(), std::memory_order_release);
    if (fresh) {
        node->Next = list.Head.load(std::memory_order_relaxed);
        list.Head.store(node, std::memory_order_release);
    }
    list.ByName[name] = node;
}

void RemoveListedFiles(int signalNumber)
{
    for (TListedFile* node = List().Head.load(std::memory_order_acquire); node != nullptr;
         node = node->Next) {
        if (const char* name = node->Name.load(std::memory_order_acquire))
            ::unlink(name);
    }
    // The handler was reset on entry (SA_RESETHAND): the signal, raised
    // again, ends the program once this returns, as it would have.
    ::raise(signalNumber);
}

// The process number in ".<name>.<pid>-<n>.tmp"; 0 for any other name.
pid_t TemporaryFileOwner(std::string_view name)
{
    if (name.size() < 8 || name.front() != '.' || name.substr(name.size() - 4) != TemporarySuffix)
        return 0;
    name.remove_suffix(TemporarySuffix.size());
    const std::size_t dash = name.rfind('-');
    const std::size_t dot = name.rfind('.', dash);
    if (dash == std::string_view::npos || dot == std::string_view::npos || dot == 0
        || dash + 1 >= name.size() || dot + 1 >= dash)
        return 0;
    const auto digits = [](std::string_view text) {
        return text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::string_view pid = name.substr(dot + 1, dash - dot - 1);
    if (!digits(pid) || !digits(name.substr(dash + 1)) || pid.size() > 9)
        return 0;
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

} // namespace

TFileDescriptor CreateTemporaryBeside(const std::string& target, std::string& temporaryName)
{
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target);
    bool cleanFolder = false;
    {
        TTemporaryList& list = List();
        const std::lock_guard<std::mutex> guard(list.Lock);
        cleanFolder = list.FoldersCleaned.insert(folder).second;
    }
    if (cleanFolder)
        RemoveDeadTemporaryFiles(folder);
    // Cut long names so that the suffix still fits the file system's limit.
    const std::string stem = folder + "." + NameOf(target).substr(0, 200) + ".";
    for (int tries = 0; tries < 100; ++tries) {
        temporaryName = stem + std::to_string(::getpid()) + "-" + std::to_string(++counter)
                        + std::string(TemporarySuffix);
        // Listed before it exists, so that no signal finds it unlisted.
        Add(temporaryName);
        TFileDescriptor file = CreateNewFile(temporaryName);
        if (file.IsOpen())
            return file;
        const int error = errno;
        ForgetTemporaryFile(temporaryName);
        errno = error;
        if (error != EEXIST)
            return file;
    }
    return TFileDescriptor();
}

void ForgetTemporaryFile(const std::string& temporaryName)
{
    TTemporaryList& list = List();
    const std::lock_guard<std::mutex> guard(list.Lock);
    const auto found = list.ByName.find(temporaryName);
    if (found == list.ByName.end())
        return;
    found->second->Name.store(nullptr, std::memory_order_release);
    list.Free.push_back(found->second);
    list.ByName.erase(found);
}

void RemoveTemporaryFilesOnStopSignals()
{
    List();
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(signalNumber, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveListedFiles;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

std::size_t RemoveDeadTemporaryFiles(const std::string& folder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return 0;
    std::size_t removed = 0;
    const int saved = errno;
    while (const dirent* entry = ::readdir(dir.get())) {
        const pid_t owner = TemporaryFileOwner(entry->d_name);
        if (owner <= 0 || owner == ::getpid() || ProcessIsRunning(owner))
            continue;
        if (RemoveFile(JoinPath(folder, entry->d_name)))
            ++removed;
    }
    errno = saved;
    return removed;
}
