/*
 * Keeps a disk in memory and works out the states that a crash could leave it in. ModelTree stores
 * nodes by identity number, and a folder's entries map names to those numbers. ModelFileSystem
 * carries out its calls on the tree m_now and appends the steps to the log m_changes, where
 * flush(), flushFolders() and rewriteInPlace() mark steps as lasting. forEachCrashState() replays
 * the log over the starting tree m_start, with the lasting steps and a choice of the others. One
 * recursive mutex guards this state; a second mutex with a condition variable lets a thread hold
 * back the folder flushes of others.
 */
#include "files/testing/model_file_system.h"

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

#include "files/native_text.h"
#include "files/program_path.h"
#include "files/runtime_error.h"
#include "files/staged_name.h"

namespace files::test_support {
namespace {

using Status = ModelTree::Lookup::Status;

// The identities' volume: the model is one disk.
constexpr std::uint64_t kVolume = 1;

// As the native file systems hand a file over.
constexpr std::size_t kPieceSize = std::size_t{1} << 16;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// The names of a program path: empty ones from doubled separators and "." left out.
std::vector<std::string_view> namesOf(std::string_view path) {
    // The views point into the text of `path`, which must outlive them. ".." is kept as a name of
    // its own; find() gives it its meaning, while folderFor() takes it literally.
    std::vector<std::string_view> names;
    std::size_t start = 0;
    // Runs one step past the end so that the last name is closed like the others: "a\b" is cut at
    // i = 1 and again at i = 3, its size.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            const std::string_view name = path.substr(start, i - start);
            if (!name.empty() && name != ".") {
                names.push_back(name);
            }
            start = i + 1;
        }
    }
    return names;
}

// The top folder's path is the empty string, so a name in it gets no leading separator: "" and "A"
// give "A", then "A" and "B" give "A\B".
std::string joined(const std::string& folder, std::string_view name) {
    return folder.empty() ? std::string(name) : folder + "\\" + std::string(name);
}

std::string inQuotes(std::string_view path) {
    return "\"" + std::string(path) + "\"";
}

// The name of the target that `stagedName` was made for, as the target was spelled then.
std::string targetNameBeside(std::string_view stagedName, const std::string& target) {
    const std::string_view name = staged_name::targetNameOf(stagedName);
    // An empty answer means that the name does not have the staged form. It becomes an error here,
    // so that callers never look up an empty name.
    if (name.empty()) {
        throw RuntimeError(error_number::PathFileAccess,
                           inQuotes(target) + ": " + inQuotes(stagedName) + " is no staged name");
    }
    return std::string(name);
}

// How many entries of a folder a name matches: exactly, or apart from case.
struct Match {
    // 0 is a missing name, 1 a usable match, more an ambiguous one. `name` is the stored spelling,
    // which may differ in case from the one asked for, and is to be used only when the count is 1.
    std::size_t count = 0;
    std::string name;
};

Match matchIn(const ModelNode& folder, std::string_view name) {
    // An exact spelling wins before case is ignored. With "A.TXT" and "a.txt" in one folder,
    // "a.txt" matches once, but "A.txt" matches twice and is ambiguous.
    if (const auto exact = folder.entries.find(std::string(name)); exact != folder.entries.end()) {
        return {1, exact->first};
    }
    Match match;
    for (const auto& entry : folder.entries) {
        if (equalsIgnoringCase(entry.first, name)) {
            ++match.count;
            match.name = entry.first;
        }
    }
    return match;
}

// Turns a failed lookup into the error a caller of the file system sees. It does not return, which
// is why functions such as kindOf() may end with a call of it instead of a return. Callers must
// have ruled out Found: it would be reported as a file that does not exist.
[[noreturn]] void failLookup(const ModelTree::Lookup& found, const std::string& path) {
    switch (found.status) {
        case Status::Ambiguous:
            throw RuntimeError(error_number::PathFileAccess,
                               inQuotes(path) + ": several entries are named \"" +
                                   found.failedName + "\" apart from case");
        case Status::FolderMissing:
            throw RuntimeError(
                error_number::PathNotFound,
                inQuotes(path) + ": there is no folder \"" + found.failedName + "\"");
        case Status::LastMissing:
        case Status::Found:
            break;
    }
    throw RuntimeError(error_number::FileNotFound, inQuotes(path) + " does not exist");
}

// Hands `content` to `consume` as the native file systems do: in pieces, none of them empty.
void handOver(std::string_view content, const FileSystem::ChunkConsumer& consume) {
    // Empty content makes no call of `consume` at all. 70,000 bytes are handed over as 65,536 and
    // then 4,464; a false from `consume` drops whatever is left.
    while (!content.empty()) {
        const std::string_view piece = content.substr(0, kPieceSize);
        content.remove_prefix(piece.size());
        if (!consume(piece)) {
            return;
        }
    }
}

std::uint64_t saturatingPowerOfTwo(std::size_t exponent) {
    // Shifting a 64-bit value by 64 or more is undefined, so such exponents give the largest value
    // instead.
    if (exponent >= 64) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return std::uint64_t{1} << exponent;
}

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    // Checked by division, because the product itself would wrap around. For a = 2 the bound is
    // 2^63 - 1, so b = 2^63 already saturates; the test for zero keeps the division defined.
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return a * b;
}

// A folder as a staged file of the model holds it: by its identity, whatever its path is now.
class ModelFolder final : public OpenFolder {
  public:
    // The number stays right when a parent folder is renamed, which a stored path would not.
    // placeOf() reads it back.
    explicit ModelFolder(std::uint64_t identity) : m_identity(identity) {}
    std::uint64_t identity() const { return m_identity; }

  private:
    std::uint64_t m_identity;
};

// Carries no state: lock() makes sure that the file exists and hands this out, and a second lock()
// of the same path succeeds too.
class ModelLock final : public FileLock {};

// Empty, since the model's lookups walk m_now afresh and have nothing to remember between calls.
class ModelLookups final : public FolderLookups {};

// Empty as well: holdFolder() checks that the folder is there and records nothing about the hold.
class ModelHeldFolder final : public HeldFolder {};

}  // namespace

// ---- ModelTree --------------------------------------------------------------------------------

ModelTree::ModelTree() {
    // The root is placed under its fixed identity instead of through add(), because find(),
    // pathOf(), key() and dropUnreachable() all start from kRoot and need that node to exist.
    ModelNode root;
    root.isFolder = true;
    m_nodes.emplace(kRoot, std::move(root));
}

// Walks down from the root, making the folders that are missing, and returns the identity of the
// last one. Without `makeLast` the final name is left to the caller: for "A\B\c.txt" the walk
// stops in B.
std::uint64_t ModelTree::folderFor(std::string_view path, bool makeLast) {
    const std::vector<std::string_view> names = namesOf(path);
    std::uint64_t folder = kRoot;
    // With no names and `makeLast` false the subtraction wraps around to a huge number; the second
    // condition of the loop then keeps the index within `names`.
    const std::size_t folders = makeLast ? names.size() : names.size() - 1;
    for (std::size_t i = 0; i < folders && i < names.size(); ++i) {
        const std::string name(names[i]);
        // Names are compared exactly here, unlike in find(), so a test can lay out "A" and "a"
        // side by side to get an ambiguous folder.
        if (const auto entry = node(folder).entries.find(name);
            entry != node(folder).entries.end()) {
            folder = entry->second;
            if (!node(folder).isFolder) {
                throw std::logic_error(name + " is a file");
            }
            continue;
        }
        ModelNode made;
        made.isFolder = true;
        const std::uint64_t id = add(std::move(made));
        node(folder).entries[name] = id;
        folder = id;
    }
    return folder;
}

void ModelTree::writeFile(std::string_view path, std::string_view bytes) {
    const std::vector<std::string_view> names = namesOf(path);
    // folderFor() would answer with the root for a path without names, and names.back() needs at
    // least one, so this has to come first.
    if (names.empty()) {
        throw std::logic_error("no file named in \"" + std::string(path) + "\"");
    }
    const std::uint64_t folder = folderFor(path, false);
    const std::string name(names.back());
    if (const auto entry = node(folder).entries.find(name); entry != node(folder).entries.end()) {
        ModelNode& file = node(entry->second);
        if (file.isFolder) {
            throw std::logic_error(std::string(path) + " is a folder");
        }
        // The node stays the same one, so its other names show the new bytes too. Its `written`
        // count is left as it was; writeContent() is what raises it.
        file.content = std::string(bytes);
        return;
    }
    ModelNode file;
    file.content = std::string(bytes);
    const std::uint64_t id = add(std::move(file));
    node(folder).entries[name] = id;
}

void ModelTree::makeFolder(std::string_view path) {
    folderFor(path, true);
}

// Answers with a marker text instead of throwing, so that a test can compare the result directly.
// An ambiguous path counts as missing.
std::string ModelTree::readFile(std::string_view path) const {
    const Lookup found = find(path);
    if (found.status != Status::Found) {
        return "<missing>";
    }
    const ModelNode& file = node(found.node);
    return file.isFolder ? "<folder>" : file.content;
}

// A missing folder, an ambiguous path and a path to a file all give an empty list, just as an
// empty folder does. The names come in the order of the map.
std::vector<std::string> ModelTree::namesIn(std::string_view folder) const {
    const Lookup found = find(folder);
    std::vector<std::string> names;
    if (found.status == Status::Found && node(found.node).isFolder) {
        for (const auto& entry : node(found.node).entries) {
            names.push_back(entry.first);
        }
    }
    return names;
}

std::vector<std::string> ModelTree::filePaths() const {
    std::vector<std::string> paths;
    std::vector<std::pair<std::uint64_t, std::string>> folders = {{kRoot, {}}};
    while (!folders.empty()) {
        // Copied instead of bound by reference: pop_back() destroys the element, and
        // emplace_back() below may move the others.
        const auto [folder, path] = folders.back();
        folders.pop_back();
        for (const auto& [name, child] : node(folder).entries) {
            if (node(child).isFolder) {
                folders.emplace_back(child, joined(path, name));
            } else {
                // A file with two names is listed once under each of them.
                paths.push_back(joined(path, name));
            }
        }
    }
    // The stack visits folders in no useful order; sorting makes the lists of two trees
    // comparable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Describes the whole tree as one text, to tell trees apart. Names and contents are preceded by
// their sizes, so no byte in them can pass for structure: a file 7 holding "hi" under the name
// "a.txt" appears as "5:a.txt=F7:2:hi;". Identities are part of the text, so equal names and bytes
// under other numbers give another key; the `written` counts are not.
std::string ModelTree::key() const {
    // Depth first, each folder's entries in the order of their names; a frame is a folder and
    // the entry of it to describe next.
    std::string out;
    using Frame = std::pair<const ModelNode*, std::map<std::string, std::uint64_t>::const_iterator>;
    std::vector<Frame> frames;
    const auto open = [&](std::uint64_t id) {
        const ModelNode& at = node(id);
        out += at.isFolder ? 'D' : 'F';
        out += std::to_string(id);
        if (at.isFolder) {
            out += '{';
            // A folder's entries are not written here but by the loop below, which keeps the depth
            // of the tree off the call stack.
            frames.emplace_back(&at, at.entries.begin());
            return;
        }
        out += ':';
        out += std::to_string(at.content.size());
        out += ':';
        out += at.content;
    };
    open(kRoot);
    while (!frames.empty()) {
        auto& [folder, next] = frames.back();
        if (next == folder->entries.end()) {
            out += '}';
            frames.pop_back();
            if (!frames.empty()) {
                // The ';' that ends an entry has to wait for a folder's closing brace, so it is
                // written when the folder's frame is done. A file gets its own below, and the
                // root, being nobody's entry, gets none.
                out += ';';
            }
            continue;
        }
        // The iterator moves on before open() is called, because a new frame may reallocate
        // `frames` and leave `folder` and `next` dangling. `name` and `child` refer into the tree
        // itself and stay valid.
        const auto& [name, child] = *next++;
        out += std::to_string(name.size());
        out += ':';
        out += name;
        out += '=';
        const bool isFolder = node(child).isFolder;
        open(child);
        if (!isFolder) {
            out += ';';
        }
    }
    return out;
}

// Resolves a path name by name, keeping the chain of folders passed so that ".." can step back.
// The outcome is a status instead of an exception, since callers differ in what they accept:
// targetFile() lets a missing last name pass, existingFile() does not.
ModelTree::Lookup ModelTree::find(std::string_view path) const {
    const std::vector<std::string_view> names = namesOf(path);
    std::vector<std::uint64_t> folders = {kRoot};
    Lookup found;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        if (names[i] == "..") {
            // ".." in the root stays in the root. A name before ".." must still be a folder that
            // exists: "A\..\B" fails when there is no A.
            if (folders.size() > 1) {
                folders.pop_back();
            }
            continue;
        }
        const std::uint64_t folder = folders.back();
        const Match match = matchIn(node(folder), names[i]);
        // Set before the outcomes are told apart, so that a caller that wants to make a missing
        // last entry knows which folder it belongs in.
        found.folder = folder;
        if (match.count > 1) {
            found.status = Status::Ambiguous;
            found.failedName = std::string(names[i]);
            return found;
        }
        if (match.count == 0) {
            found.status = last ? Status::LastMissing : Status::FolderMissing;
            // The spelling asked for, which becomes the new entry's name when a caller goes on to
            // create it. When the entry exists, `name` is the stored spelling instead.
            found.name = std::string(names[i]);
            found.failedName = last ? std::string() : std::string(names[i]);
            return found;
        }
        const std::uint64_t id = node(folder).entries.at(match.name);
        if (last) {
            found.status = Status::Found;
            found.name = match.name;
            found.node = id;
            return found;
        }
        // A file in the middle of a path is reported like a missing folder, since nothing can be
        // looked up inside it.
        if (!node(id).isFolder) {
            found.status = Status::FolderMissing;
            found.failedName = std::string(names[i]);
            return found;
        }
        folders.push_back(id);
    }
    // No name, or ".." last: the folder reached itself.
    found.status = Status::Found;
    found.node = folders.back();
    // The parent is the folder before the last in the chain; the root stands as its own parent.
    found.folder = folders.size() > 1 ? folders[folders.size() - 2] : kRoot;
    return found;
}

// Gives the stored spelling of an entry, so that a caller can go on with the exact name. Several
// spellings without an exact one among them are an error, not a guess at one of them.
std::optional<std::string> ModelTree::entryNamed(std::uint64_t folder,
                                                 std::string_view name) const {
    const Match match = matchIn(node(folder), name);
    if (match.count > 1) {
        throw RuntimeError(
            error_number::PathFileAccess,
            "several entries are named \"" + std::string(name) + "\" apart from case");
    }
    if (match.count == 0) {
        return std::nullopt;
    }
    return match.name;
}

// Nodes do not know their parents, so the path is found by searching from the root. The result is
// empty for the root itself and also for a folder that can no longer be reached.
std::string ModelTree::pathOf(std::uint64_t folder) const {
    // Breadth first from the root, remembering how each folder was reached.
    std::map<std::uint64_t, std::pair<std::uint64_t, std::string>> reachedFrom;
    std::vector<std::uint64_t> queue = {kRoot};
    // Goes by index because the queue grows while it is read. The search ends as soon as the
    // wanted folder has been reached.
    for (std::size_t i = 0; i < queue.size() && !reachedFrom.contains(folder); ++i) {
        for (const auto& [name, child] : node(queue[i]).entries) {
            // A folder enters the queue once, at its first sighting, so the search ends even if
            // entries led back to a folder already seen.
            if (child != kRoot && node(child).isFolder && !reachedFrom.contains(child)) {
                reachedFrom.emplace(child, std::pair{queue[i], name});
                queue.push_back(child);
            }
        }
    }
    std::string path;
    // Built from the deepest name upwards: for B in A the text goes from "B" to "\B" to "A\B".
    for (std::uint64_t at = folder; at != kRoot;) {
        const auto from = reachedFrom.find(at);
        if (from == reachedFrom.end()) {
            return {};
        }
        if (!path.empty()) {
            path.insert(0, "\\");
        }
        path.insert(0, from->second.second);
        at = from->second.first;
    }
    return path;
}

std::uint64_t ModelTree::add(ModelNode node) {
    // put() moves m_nextIdentity past this number, so an identity is not given out twice, not even
    // after its node was dropped.
    const std::uint64_t id = m_nextIdentity;
    put(id, std::move(node));
    return id;
}

void ModelTree::put(std::uint64_t id, ModelNode node) {
    m_nodes[id] = std::move(node);
    // Only ever raised. With 8 as the next identity, putting node 5 leaves it at 8, and putting
    // node 9 makes it 10.
    m_nextIdentity = std::max(m_nextIdentity, id + 1);
}

void ModelTree::reserveIdentitiesBelow(std::uint64_t next) {
    m_nextIdentity = std::max(m_nextIdentity, next);
}

// Removes the nodes that no chain of entries leads to from the root. Taking away an entry leaves
// its node in m_nodes, so a file without any name stays there until this is called.
void ModelTree::dropUnreachable() {
    std::set<std::uint64_t> reachable = {kRoot};
    std::vector<std::uint64_t> queue = {kRoot};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        for (const auto& entry : node(queue[i]).entries) {
            // insert() tells whether the node is new, so a file with two names is counted once and
            // a folder is not queued again.
            if (reachable.insert(entry.second).second && node(entry.second).isFolder) {
                queue.push_back(entry.second);
            }
        }
    }
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        // erase() returns the following iterator; advancing an erased one would be undefined.
        it = reachable.contains(it->first) ? std::next(it) : m_nodes.erase(it);
    }
}

// ---- ModelFileSystem --------------------------------------------------------------------------

ModelFileSystem::ModelFileSystem(const ModelTree& disk, Durability durability)
    : m_durability(durability), m_start(disk), m_now(disk) {}

ModelFileSystem::~ModelFileSystem() = default;

// Finds where a staged file is now: the folder by its identity, the name from the end of its path.
// Only the folder is checked; the name may be gone, which callers must test themselves. Like the
// other private helpers it takes no lock, so m_mutex must be held.
ModelFileSystem::Place ModelFileSystem::placeOf(const StagedFile& staged) const {
    const auto* folder = dynamic_cast<const ModelFolder*>(staged.folder.get());
    // The cast gives null for a folder handle of another kind of file system, or for none.
    if (folder == nullptr || !m_now.holds(folder->identity())) {
        throw RuntimeError(error_number::PathFileAccess, inQuotes(programTextOf(staged.native)) +
                                                             " was not staged by this model");
    }
    return {folder->identity(), programTextOf(staged.native.filename())};
}

// The path is written out for messages and for its last part; the folder's identity is what finds
// the file again. Whether an entry of that name exists is not checked.
StagedFile ModelFileSystem::stagedFile(std::uint64_t folder, const std::string& name) const {
    NativePath native;
    const std::string path = m_now.pathOf(folder);
    for (const std::string_view part : namesOf(path)) {
        native /= nativePathOf(part);
    }
    native /= nativePathOf(name);
    return StagedFile{native, std::make_shared<const ModelFolder>(folder)};
}

// For paths that must lead to a file: a folder, a missing name and an ambiguous one all throw, so
// callers can use `node` of the result without a test.
ModelTree::Lookup ModelFileSystem::existingFile(const std::string& path) const {
    ModelTree::Lookup found = m_now.find(path);
    if (found.status != Status::Found) {
        failLookup(found, path);
    }
    if (m_now.node(found.node).isFolder) {
        throw RuntimeError(error_number::PathFileAccess, inQuotes(path) + " is a folder");
    }
    return found;
}

// For paths that are to be written: a missing last name is fine, as the file may be new. Callers
// must look at the status before they use `node`.
ModelTree::Lookup ModelFileSystem::targetFile(const std::string& path) const {
    ModelTree::Lookup found = m_now.find(path);
    if (found.status == Status::FolderMissing || found.status == Status::Ambiguous) {
        failLookup(found, path);
    }
    if (found.status == Status::Found && m_now.node(found.node).isFolder) {
        throw RuntimeError(error_number::PathFileAccess, inQuotes(path) + " is a folder");
    }
    return found;
}

std::string ModelFileSystem::freshStagedName(std::uint64_t folder, std::string_view targetName) {
    for (;;) {
        // The modulo keeps the number to six digits at most, so kUniqueLength must be at least 6
        // or the padding length below would wrap around. After a million names the numbers repeat,
        // and the test of the folder skips those still in use.
        std::string unique = std::to_string(++m_stagedNames % 1'000'000);
        unique.insert(0, staged_name::kUniqueLength - unique.size(), '0');
        std::string name = staged_name::prefixFor(targetName) + unique;
        if (matchIn(m_now.node(folder), name).count == 0) {
            return name;
        }
    }
}

// Carries out one change of a folder's entries and logs it. An empty `removed` or `added` means
// that there is none. A rename is one step with both, so a crash state has either the old name or
// the new one, never both or neither because of it. For a removal `node` is not used and callers
// pass 0.
void ModelFileSystem::changeEntry(std::uint64_t folder, std::string removed, std::string added,
                                  std::uint64_t node) {
    ModelNode& changed = m_now.node(folder);
    if (!removed.empty()) {
        changed.entries.erase(removed);
    }
    if (!added.empty()) {
        // Replaces an entry that already has this name, which is how moveOver() puts a new version
        // in place of the old.
        changed.entries[added] = node;
    }
    // The path is taken now, so the text still names the folder as it was at the time if it is
    // renamed later.
    std::string path = m_now.pathOf(folder);
    std::string text = (path.empty() ? std::string("the top folder") : path) + ": ";
    if (removed.empty()) {
        text += "new name " + added;
    } else if (added.empty()) {
        text += removed + " removed";
    } else {
        text += removed + " renamed to " + added;
    }
    Change change;
    change.folder = folder;
    // The text above must be finished before this, as the names are moved out of here.
    change.removed = std::move(removed);
    change.added = std::move(added);
    change.node = node;
    change.text = std::move(text);
    m_changes.push_back(std::move(change));
}

// Logs the whole new content, not a difference, so a replay that leaves out earlier writes of the
// file still gives exactly these bytes.
void ModelFileSystem::writeContent(std::uint64_t node, std::string content) {
    m_now.node(node).content = content;
    Change change;
    change.isContent = true;
    change.node = node;
    // The raised count is logged with the content, so that a replayed disk shows the count that
    // belongs to the bytes on it.
    change.written = ++m_now.node(node).written;
    change.content = std::move(content);
    change.text = "the content of file " + std::to_string(node);
    m_changes.push_back(std::move(change));
}

// Called at the end of a step, with m_mutex held, so the observer sees the tree and the log as the
// step left them. The mutex is recursive, which lets the observer call back into the model from
// the same thread, for example to go through the crash states.
void ModelFileSystem::changed(std::string_view call) {
    ++m_changingCalls;
    if (m_observer) {
        m_observer(call);
    }
}

// Logs two steps, the name and then the content. They can reach the disk apart from each other, so
// a crash may leave the staged name with an empty file, or nothing at all.
StagedFile ModelFileSystem::stageContent(const ModelTree::Lookup& target, std::string_view bytes) {
    const std::string name = freshStagedName(target.folder, target.name);
    const std::uint64_t file = m_now.add(ModelNode{});
    changeEntry(target.folder, {}, name, file);
    writeContent(file, std::string(bytes));
    // Must directly follow writeContent(), because it renames the step that was logged last.
    m_changes.back().text = "the content of " + joined(m_now.pathOf(target.folder), name);
    return stagedFile(target.folder, name);
}

void ModelFileSystem::readChunks(const std::string& path, const ChunkConsumer& consume) {
    // Copied under the lock and handed over after its release: the consumer gets one consistent
    // version, and other threads are not held up while it works.
    std::string content;
    {
        const std::lock_guard<std::recursive_mutex> guard(m_mutex);
        content = m_now.node(existingFile(path).node).content;
    }
    handOver(content, consume);
}

bool ModelFileSystem::sameContent(const std::string& first, const std::string& second) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return m_now.node(existingFile(first).node).content ==
           m_now.node(existingFile(second).node).content;
}

void ModelFileSystem::checkReadable(const std::string& path) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Called for what it throws; the result itself is not needed.
    existingFile(path);
}

void ModelFileSystem::makeFolder(const std::string& path) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const ModelTree::Lookup found = m_now.find(path);
    if (found.status == Status::Found) {
        throw RuntimeError(error_number::PathFileAccess, inQuotes(path) + " exists already");
    }
    // Only the last name is made. A missing folder further up is an error, not something to create
    // on the way.
    if (found.status != Status::LastMissing) {
        failLookup(found, path);
    }
    ModelNode folder;
    folder.isFolder = true;
    const std::uint64_t id = m_now.add(std::move(folder));
    changeEntry(found.folder, {}, found.name, id);
    changed("makeFolder " + path);
}

EntryKind ModelFileSystem::kindOf(const std::string& path) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const ModelTree::Lookup found = m_now.find(path);
    switch (found.status) {
        case Status::Found:
            return m_now.node(found.node).isFolder ? EntryKind::Folder : EntryKind::File;
        case Status::LastMissing:
        // A path through a missing folder counts as missing too. An ambiguous path has no honest
        // answer and throws.
        case Status::FolderMissing:
            return EntryKind::Missing;
        case Status::Ambiguous:
            break;
    }
    failLookup(found, path);
}

StagedFile ModelFileSystem::stageCopy(const std::string& source, const std::string& target) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Copied out before anything is staged. The source is looked up first, so when both paths are
    // wrong the error is about the source.
    const std::string content = m_now.node(existingFile(source).node).content;
    StagedFile staged = stageContent(targetFile(target), content);
    changed("stageCopy " + target);
    return staged;
}

StagedFile ModelFileSystem::stageCopyOfPlainFile(const std::string& source,
                                                 const std::string& target) {
    // The model's nodes are plain files or folders, and stageCopy() already refuses a folder, so
    // nothing is left to check.
    return stageCopy(source, target);
}

StagedFile ModelFileSystem::stageBytes(const std::string& target, std::string_view bytes) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // targetFile() throws before anything is logged, so a wrong target leaves no staged file
    // behind.
    StagedFile staged = stageContent(targetFile(target), bytes);
    changed("stageBytes " + target);
    return staged;
}

// Makes the contents of the staged files last, but not their names, for which flushFolders() is
// needed. Files are handled in order, and the first that cannot be found ends the call.
void ModelFileSystem::flush(const std::vector<StagedFile>& staged) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // The call counts as a change only if some content newly lasts; flushing the same files again
    // goes unreported.
    bool madeToLast = false;
    const auto reportChange = [&] {
        if (madeToLast) {
            changed("flush " + std::to_string(staged.size()) + " files");
        }
    };
    for (std::size_t i = 0; i < staged.size(); ++i) {
        std::optional<std::uint64_t> file;
        try {
            const Place place = placeOf(staged[i]);
            const auto& entries = m_now.node(place.folder).entries;
            if (const auto entry = entries.find(place.name); entry != entries.end()) {
                file = entry->second;
            }
        } catch (const RuntimeError&) {
            // Not one of the model's: it cannot be flushed.
        }
        if (!file) {
            // The files before this one keep what was flushed, so the observer hears of that
            // before the exception leaves. The index `i` tells the caller which file failed.
            reportChange();
            throw FlushFailure(
                RuntimeError(error_number::PathNotFound,
                             "cannot write " + inQuotes(programTextOf(staged[i].native)) +
                                 " (No such file or directory)"),
                i);
        }
        for (Change& change : m_changes) {
            // Goes by the node, so all earlier writes of the file that are still pending are made
            // to last together.
            if (change.isContent && change.node == *file && !change.lasts) {
                change.lasts = true;
                madeToLast = true;
            }
        }
    }
    reportChange();
}

// Overwrites the start of a file without a staged copy and flushes it at once. Returns false, with
// nothing changed, when the file is missing, shorter than `bytes` or known by more than one name.
bool ModelFileSystem::rewriteInPlace(const std::string& path, std::string_view bytes) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const ModelTree::Lookup found = m_now.find(path);
    if (found.status != Status::Found || m_now.node(found.node).isFolder ||
        m_now.node(found.node).content.size() < bytes.size()) {
        return false;
    }
    // Counts the names of the node over all folders. With a second one, such as
    // keepCurrentVersion() makes, the rewrite would change the kept version too.
    std::size_t names = 0;
    for (const auto& entry : m_now.nodes()) {
        for (const auto& name : entry.second.entries) {
            names += name.second == found.node ? 1 : 0;
        }
    }
    if (names != 1) {
        return false;
    }
    const std::string old = m_now.node(found.node).content;
    // Two steps stand for a write that may be cut off. With "abcdef" in the file and "WXYZ" to
    // write, the torn content is "WXcdef" and the whole "WXYZef"; bytes past the new text stay.
    const std::size_t half = bytes.size() / 2;
    std::string torn = old;
    torn.replace(0, half, bytes.substr(0, half));
    std::string whole = old;
    whole.replace(0, bytes.size(), bytes);
    const std::size_t first = m_changes.size();
    writeContent(found.node, std::move(torn));
    m_changes.back().text = "the first half of the rewrite of " + path;
    writeContent(found.node, std::move(whole));
    m_changes.back().text = "the rewrite of " + path;
    // Reported while both steps are still pending, so the crash states at this moment include the
    // old, the torn and the whole content.
    changed("rewriteInPlace " + path + " (written)");
    // Starts at the first step of this rewrite, so earlier pending changes are not made to last
    // along with it.
    for (std::size_t i = first; i < m_changes.size(); ++i) {
        m_changes[i].lasts = true;
    }
    changed("rewriteInPlace " + path + " (flushed)");
    return true;
}

std::optional<StagedFile> ModelFileSystem::keepCurrentVersion(const StagedFile& newVersion,
                                                              const std::string& target) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // In the new version's folder, under the name the target had when it was staged.
    const Place place = placeOf(newVersion);
    const std::string targetName = targetNameBeside(place.name, target);
    const auto& entries = m_now.node(place.folder).entries;
    const auto current = entries.find(targetName);
    // Without a current version there is nothing to keep, which is an ordinary outcome for a new
    // file and not an error.
    if (current == entries.end() || m_now.node(current->second).isFolder) {
        return std::nullopt;
    }
    const std::uint64_t node = current->second;
    const std::string name = freshStagedName(place.folder, targetName);
    // Gives the same node a second name instead of copying it. So there is no content to flush,
    // and the old bytes stay reachable after moveOver() has taken the target's name away from
    // them.
    changeEntry(place.folder, {}, name, node);
    changed("keepCurrentVersion " + target);
    return stagedFile(place.folder, name);
}

// Puts a staged file in the target's place by a single rename. If the target exists, its stored
// spelling is kept: moving over "a.txt" where the folder has "A.TXT" leaves "A.TXT".
void ModelFileSystem::moveOver(const StagedFile& staged, const std::string& target) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const ModelTree::Lookup found = targetFile(target);
    const Place place = placeOf(staged);
    const auto& entries = m_now.node(place.folder).entries;
    const auto from = entries.find(place.name);
    if (from == entries.end()) {
        throw RuntimeError(error_number::PathNotFound,
                           "cannot replace " + inQuotes(target) + " (No such file or directory)");
    }
    // In the staged file's own folder, under the name the target has.
    if (const auto over = entries.find(found.name);
        over != entries.end() && m_now.node(over->second).isFolder) {
        throw RuntimeError(error_number::PathFileAccess,
                           "cannot replace " + inQuotes(target) + " (Is a directory)");
    }
    // A file moved onto its own name changes nothing, so no step is logged and the observer is not
    // called.
    if (place.name == found.name) {
        return;
    }
    // The node's number is copied into the argument before changeEntry() erases the entry that
    // `from` points to.
    changeEntry(place.folder, place.name, found.name, from->second);
    changed("moveOver " + target);
}

bool ModelFileSystem::flushFolders(const std::vector<std::string>& targets) noexcept {
    try {
        {
            // Waits without holding m_mutex, so that other calls can go on while folder flushes
            // are held back. The thread that holds them back passes, or it would wait for itself.
            std::unique_lock<std::mutex> hold(m_holdMutex);
            m_holdReleased.wait(hold, [this] {
                return !m_folderFlushHolder || *m_folderFlushHolder == std::this_thread::get_id();
            });
        }
        const std::lock_guard<std::recursive_mutex> guard(m_mutex);
        std::set<std::uint64_t> folders;
        for (const std::string& target : targets) {
            // A target that is missing counts as well, since its folder may have the removal of
            // its name still pending. Targets that are folders, ambiguous or in a missing folder
            // add nothing.
            const ModelTree::Lookup found = m_now.find(target);
            if (found.status == Status::LastMissing ||
                (found.status == Status::Found && !m_now.node(found.node).isFolder)) {
                folders.insert(found.folder);
            }
        }
        // InOrder: everything up to the last change of a folder flushed lasts.
        std::size_t upTo = 0;
        // Take entry changes in the folders A, B, A, B and a flush of A: `upTo` becomes 3, so with
        // InOrder the first three last, B's first one included. Otherwise only the two of A do.
        for (std::size_t i = 0; i < m_changes.size(); ++i) {
            if (!m_changes[i].isContent && folders.contains(m_changes[i].folder)) {
                upTo = i + 1;
            }
        }
        bool madeToLast = false;
        for (std::size_t i = 0; i < m_changes.size(); ++i) {
            Change& change = m_changes[i];
            const bool flushed =
                m_durability == Durability::InOrder ? i < upTo : folders.contains(change.folder);
            // Content steps are left out, so a name can last while the bytes behind it do not.
            // That is what a missing flush() would show in the crash states.
            if (!change.isContent && flushed && !change.lasts) {
                change.lasts = true;
                madeToLast = true;
            }
        }
        if (madeToLast) {
            changed("flushFolders");
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool ModelFileSystem::isStaged(const StagedFile& staged) noexcept {
    try {
        const std::lock_guard<std::recursive_mutex> guard(m_mutex);
        // Goes by the exact name in the folder's identity, so a staged file that was moved over
        // its target no longer counts as staged.
        const Place place = placeOf(staged);
        return m_now.node(place.folder).entries.contains(place.name);
    } catch (...) {
        return true;  // not known to be gone
    }
}

void ModelFileSystem::removeFile(const std::string& target) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const ModelTree::Lookup found = targetFile(target);
    if (found.status != Status::Found) {
        return;  // gone already
    }
    // The stored spelling is needed for the erase to hit. Only this name goes; the file remains
    // under any other name it has.
    changeEntry(found.folder, found.name, {}, 0);
    changed("removeFile " + target);
}

void ModelFileSystem::discard(const StagedFile& staged) noexcept {
    try {
        const std::lock_guard<std::recursive_mutex> guard(m_mutex);
        const Place place = placeOf(staged);
        // A file that is gone already is no change, so a second discard() neither logs nor reports
        // anything.
        if (m_now.node(place.folder).entries.contains(place.name)) {
            changeEntry(place.folder, place.name, {}, 0);
            changed("discard " + place.name);
        }
    } catch (...) {
        // Never fails: what cannot be found is not there to delete.
    }
}

void ModelFileSystem::discardLeftovers(const std::string& target) noexcept {
    try {
        const std::lock_guard<std::recursive_mutex> guard(m_mutex);
        const ModelTree::Lookup found = targetFile(target);
        // Collected first, because changeEntry() erases from the map that this loop walks through.
        std::vector<std::string> leftovers;
        for (const auto& [name, node] : m_now.node(found.folder).entries) {
            if (staged_name::isStagedNameOf(found.name, name) && !m_now.node(node).isFolder) {
                leftovers.push_back(name);
            }
        }
        for (std::string& name : leftovers) {
            changeEntry(found.folder, std::move(name), {}, 0);
        }
        // The names were moved out, but the vector keeps its size, so this still tells whether
        // there were any. The observer is called once, although each name is a log step of its
        // own.
        if (!leftovers.empty()) {
            changed("discardLeftovers " + target);
        }
    } catch (...) {
        // A folder that cannot be found holds nothing to delete.
    }
}

std::vector<std::string> ModelFileSystem::stagedNamesOf(const std::string& target) noexcept {
    std::vector<std::string> names;
    try {
        const std::lock_guard<std::recursive_mutex> guard(m_mutex);
        const ModelTree::Lookup found = targetFile(target);
        for (const auto& [name, node] : m_now.node(found.folder).entries) {
            // The same test as in discardLeftovers(), so this lists just the names that call would
            // remove.
            if (staged_name::isStagedNameOf(found.name, name) && !m_now.node(node).isFolder) {
                names.push_back(name);
            }
        }
    } catch (...) {
        names.clear();  // a folder that cannot be found holds none
    }
    return names;
}

StagedFile ModelFileSystem::stagedFileNamed(const std::string& target, std::string_view name) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // The name is not looked up; isStaged() or factsOf() tell whether a file is there.
    return stagedFile(targetFile(target).folder, std::string(name));
}

FileIdentity ModelFileSystem::folderIdentityOf(const StagedFile& staged) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return {kVolume, placeOf(staged).folder};
}

std::optional<FileFacts> ModelFileSystem::factsOf(const StagedFile& staged) noexcept {
    try {
        const std::lock_guard<std::recursive_mutex> guard(m_mutex);
        const Place place = placeOf(staged);
        const auto& entries = m_now.node(place.folder).entries;
        const auto entry = entries.find(place.name);
        if (entry == entries.end() || m_now.node(entry->second).isFolder) {
            return std::nullopt;
        }
        const ModelNode& file = m_now.node(entry->second);
        // The count rises with writeContent(), so the facts differ after a rewrite that leaves the
        // size as it was.
        return FileFacts{{kVolume, entry->second}, file.content.size(), file.written};
    } catch (...) {
        return std::nullopt;
    }
}

StagedFile ModelFileSystem::siblingOf(const StagedFile& staged, std::string_view name) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return stagedFile(placeOf(staged).folder, std::string(name));
}

void ModelFileSystem::moveAside(const StagedFile& file, std::string_view suffix) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const Place place = placeOf(file);
    const ModelNode& folder = m_now.node(place.folder);
    const auto entry = folder.entries.find(place.name);
    if (entry == folder.entries.end()) {
        throw RuntimeError(error_number::FileNotFound, "cannot rename " +
                                                           inQuotes(programTextOf(file.native)) +
                                                           " (No such file or directory)");
    }
    // Kept apart, as changeEntry() erases the entry before it adds the new name.
    const std::uint64_t node = entry->second;
    // Tries the plain suffix first, then numbered ones: "a.txt" with ".bad" becomes "a.txt.bad",
    // then "a.txt.bad-2" and so on up to "-100". Names that differ only in case count as taken,
    // since the new entry would be ambiguous beside them.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string ending(suffix);
        if (attempt > 1) {
            ending += "-" + std::to_string(attempt);
        }
        const std::string name = place.name + ending;
        if (matchIn(folder, name).count == 0) {
            changeEntry(place.folder, place.name, name, node);
            changed("moveAside " + place.name);
            return;
        }
    }
    throw RuntimeError(error_number::FileNotFound,
                       "cannot rename " + inQuotes(programTextOf(file.native)) + " (File exists)");
}

std::string ModelFileSystem::setAside(const std::string& path, std::string_view suffix) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const ModelTree::Lookup found = m_now.find(path);
    // Unlike moveAside(), this takes a path of the program, and folders can be set aside as well
    // as files.
    if (found.status != Status::Found) {
        failLookup(found, path);
    }
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string ending(suffix);
        if (attempt > 1) {
            ending += "-" + std::to_string(attempt);
        }
        const std::string name = found.name + ending;
        if (matchIn(m_now.node(found.folder), name).count == 0) {
            changeEntry(found.folder, found.name, name, found.node);
            changed("setAside " + path);
            // Built on the caller's spelling of the path, while the entry itself is named after
            // the stored spelling.
            return path + ending;
        }
    }
    throw RuntimeError(error_number::FileNotFound,
                       "cannot rename " + inQuotes(path) + " (File exists)");
}

std::unique_ptr<FolderLookups> ModelFileSystem::lookUpFoldersOnce() {
    return std::make_unique<ModelLookups>();
}

std::unique_ptr<HeldFolder> ModelFileSystem::holdFolder(const std::string& path,
                                                        FolderLink /*link*/) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const ModelTree::Lookup found = m_now.find(path);
    // Told apart from the rest because "no folder" would mislead when there are several that
    // match. A missing path and a file share the other error.
    if (found.status == Status::Ambiguous) {
        failLookup(found, path);
    }
    if (found.status != Status::Found || !m_now.node(found.node).isFolder) {
        throw RuntimeError(error_number::PathNotFound, inQuotes(path) + " is no folder");
    }
    return std::make_unique<ModelHeldFolder>();
}

std::unique_ptr<FileLock> ModelFileSystem::lock(const std::string& path) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const ModelTree::Lookup found = targetFile(path);
    if (found.status != Status::Found) {
        // A missing lock file is made empty. That logs one entry step and no content step, so
        // flushFolders() alone makes it last.
        const std::uint64_t file = m_now.add(ModelNode{});
        changeEntry(found.folder, {}, found.name, file);
        changed("lock " + path);
    }
    return std::make_unique<ModelLock>();
}

ModelTree ModelFileSystem::files() const {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Returns a copy, which later calls do not change.
    return m_now;
}

std::size_t ModelFileSystem::changingCalls() const {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return m_changingCalls;
}

void ModelFileSystem::setObserver(std::function<void(std::string_view call)> observer) {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_observer = std::move(observer);
}

std::vector<std::string> ModelFileSystem::pendingChanges() const {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    std::vector<std::string> pending;
    for (const Change& change : m_changes) {
        if (!change.lasts) {
            pending.push_back(change.text);
        }
    }
    return pending;
}

// Counts the choices of pending steps that a crash could have let through, before equal results
// are considered. Take 3 entry and 2 content steps: in any order that is 2^5 = 32. In order, the
// entry steps reach the disk as a prefix, which gives 4 choices, times 2^2 for the contents, so
// 16.
std::uint64_t ModelFileSystem::crashChoices() const {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    std::size_t entries = 0;
    std::size_t contents = 0;
    for (const Change& change : m_changes) {
        if (!change.lasts) {
            ++(change.isContent ? contents : entries);
        }
    }
    if (m_durability == Durability::AnyOrder) {
        return saturatingPowerOfTwo(entries + contents);
    }
    return saturatingProduct(entries + 1, saturatingPowerOfTwo(contents));
}

// Builds the disk from m_start by replaying the log. `pending` holds indices into m_changes in
// rising order, and `reached` says for each of them whether it got to the disk; a step not listed
// there goes by its own `lasts`.
ModelTree ModelFileSystem::diskAfter(const std::vector<std::size_t>& pending,
                                     const std::vector<bool>& reached) const {
    ModelTree disk = m_start;
    // Nodes made since the start are put in empty, so that an entry can point to a file whose
    // content never arrived. Such a file then shows as empty.
    for (const auto& [id, node] : m_now.nodes()) {
        if (!disk.holds(id)) {
            ModelNode empty;
            empty.isFolder = node.isFolder;
            disk.put(id, std::move(empty));
        }
    }
    // Nodes added to the result later get numbers that this model has not given out.
    disk.reserveIdentitiesBelow(m_now.nextIdentity());
    std::size_t next = 0;  // in `pending`
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        bool applied = m_changes[i].lasts;
        if (next < pending.size() && pending[next] == i) {
            applied = reached[next];
            ++next;
        }
        if (!applied) {
            continue;
        }
        const Change& change = m_changes[i];
        if (change.isContent) {
            disk.node(change.node).content = change.content;
            disk.node(change.node).written = change.written;
            continue;
        }
        ModelNode& folder = disk.node(change.folder);
        if (!change.removed.empty()) {
            // The name may be absent when the step that made it did not reach the disk; erase()
            // then does nothing.
            folder.entries.erase(change.removed);
        }
        if (!change.added.empty()) {
            folder.entries[change.added] = change.node;
        }
    }
    // Has to wait until the replay is over: a node may get its name only in a later step. Files
    // whose names did not arrive vanish here with their content.
    disk.dropUnreachable();
    return disk;
}

namespace {

// Where, among the changes not made to last, the entry changes and the content changes are.
struct PendingPositions {
    // The positions count within the pending steps, not within m_changes. If steps 4, 6 and 9 are
    // pending and 6 is a content step, `count` is 3, `entries` is {0, 2} and `contents` is {1}.
    std::size_t count = 0;
    std::vector<std::size_t> entries;
    std::vector<std::size_t> contents;
};

using ShowChoice = std::function<void(const std::vector<bool>& reached)>;

// Bit k of the mask decides about positions[k] and the other positions stay as they are. A mask of
// 5 with positions {1, 4, 6} sets 1 and 6 and clears 4.
void setBits(std::uint64_t mask, const std::vector<std::size_t>& positions,
             std::vector<bool>& reached) {
    for (std::size_t bit = 0; bit < positions.size(); ++bit) {
        reached[positions[bit]] = ((mask >> bit) & 1U) != 0;
    }
}

// Marks the first `upTo` of the positions as reached and the rest as not, which is how entry
// changes behave when their order is kept.
void reachUpTo(std::size_t upTo, const std::vector<std::size_t>& positions,
               std::vector<bool>& reached) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
        reached[positions[i]] = i < upTo;
    }
}

// Every choice the rule allows.
void showEveryChoice(const PendingPositions& pending, bool inOrder, const ShowChoice& show) {
    std::vector<bool> reached(pending.count, false);
    // The shift needs fewer than 64 content steps. The caller comes here only when the number of
    // choices is within its limit.
    const std::uint64_t contentChoices = std::uint64_t{1} << pending.contents.size();
    if (inOrder) {
        // Runs from none of the entry steps to all of them, hence the "<=". Each such prefix is
        // combined with all subsets of the content steps.
        for (std::size_t upTo = 0; upTo <= pending.entries.size(); ++upTo) {
            reachUpTo(upTo, pending.entries, reached);
            for (std::uint64_t mask = 0; mask < contentChoices; ++mask) {
                setBits(mask, pending.contents, reached);
                show(reached);
            }
        }
        return;
    }
    // A list of all positions, so that setBits() maps the mask's bits straight onto the pending
    // steps.
    std::vector<std::size_t> all(pending.count);
    for (std::size_t p = 0; p < all.size(); ++p) {
        all[p] = p;
    }
    for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << pending.count); ++mask) {
        setBits(mask, all, reached);
        show(reached);
    }
}

// Each point up to which the changes reached the disk, with the content written up to it and
// with none, then choices drawn from `random` until `limit` are shown.
void showSomeChoices(const PendingPositions& pending, bool inOrder, std::size_t limit,
                     std::mt19937& random, const ShowChoice& show) {
    std::vector<bool> isContent(pending.count, false);
    for (const std::size_t c : pending.contents) {
        isContent[c] = true;
    }
    std::vector<bool> reached(pending.count, false);
    std::size_t shown = 0;
    // These 2 * (count + 1) choices are shown even if they exceed the limit: 10 pending steps give
    // 22 of them. A prefix of the log also keeps the entry steps in order, so they are valid under
    // both rules.
    for (std::size_t upTo = 0; upTo <= pending.count; ++upTo) {
        for (const bool withContent : {true, false}) {
            for (std::size_t p = 0; p < pending.count; ++p) {
                reached[p] = p < upTo && (withContent || !isContent[p]);
            }
            show(reached);
            ++shown;
        }
    }
    // Fills up to the limit with random choices; repeats are possible. If the fixed ones have used
    // up the limit already, none are drawn.
    for (; shown < limit; ++shown) {
        if (inOrder) {
            // The random prefix keeps the entry steps in order; only the content steps are free to
            // arrive one by one.
            reachUpTo(random() % (pending.entries.size() + 1), pending.entries, reached);
            for (const std::size_t c : pending.contents) {
                reached[c] = (random() & 1U) != 0;
            }
        } else {
            for (std::size_t p = 0; p < pending.count; ++p) {
                reached[p] = (random() & 1U) != 0;
            }
        }
        show(reached);
    }
}

}  // namespace

// `visit` runs with m_mutex held, so other threads wait until all states have been shown. A
// generator with the same seed draws the same choices again.
void ModelFileSystem::forEachCrashState(
    std::size_t limit, std::mt19937& random,
    const std::function<void(const ModelTree& disk, const std::string& reached)>& visit) const {
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    std::vector<std::size_t> pending;  // indices into m_changes
    PendingPositions positions;
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        if (!m_changes[i].lasts) {
            (m_changes[i].isContent ? positions.contents : positions.entries)
                .push_back(pending.size());
            // Must come after the position is recorded above, which takes the size of `pending` as
            // the index this step is about to get.
            pending.push_back(i);
        }
    }
    positions.count = pending.size();
    const auto show = [&](const std::vector<bool>& reached) {
        std::string onDisk;
        std::string lost;
        for (std::size_t p = 0; p < pending.size(); ++p) {
            std::string& list = reached[p] ? onDisk : lost;
            list += list.empty() ? "" : "; ";
            list += m_changes[pending[p]].text;
        }
        visit(diskAfter(pending, reached),
              "reached the disk: [" + onDisk + "], did not: [" + lost + "]");
    };
    const bool inOrder = m_durability == Durability::InOrder;
    // crashChoices() locks m_mutex a second time, which works because it is recursive. Its count
    // saturates instead of wrapping, so a very long log cannot pass for a short one.
    if (crashChoices() <= limit) {
        showEveryChoice(positions, inOrder, show);
    } else {
        showSomeChoices(positions, inOrder, limit, random, show);
    }
}

void ModelFileSystem::holdFolderFlushes() {
    const std::lock_guard<std::mutex> hold(m_holdMutex);
    // The calling thread is remembered so that its own flushFolders() still goes through. A later
    // call from another thread takes over the hold.
    m_folderFlushHolder = std::this_thread::get_id();
}

void ModelFileSystem::releaseFolderFlushes() {
    {
        // The inner block releases the mutex before the waiting threads are notified, so they can
        // take it as soon as they wake. Any thread may end the hold, not just the one that began
        // it.
        const std::lock_guard<std::mutex> hold(m_holdMutex);
        m_folderFlushHolder.reset();
    }
    m_holdReleased.notify_all();
}

}  // namespace files::test_support
