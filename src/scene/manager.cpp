/*
 * A resource registry that owns every resource by id in m_resources and finds a shared one by its
 * type and case-folded name (m_by_name) or by the file it opens (m_by_file). The file key is its
 * device and inode. m_file_of remembers each resource's file key so Forget can remove it again.
 * GetResource looks up first by name, then by file, and otherwise creates a resource under the
 * next dynamic id. Release counts down and deletes at zero unless the resource is kept loaded.
 * Enter and Forget are the only places the lookups change, so they stay in step with m_resources.
 * Device events go to all resources and to displaced objects, and device loss also empties the
 * pool of spare textures.
 */
#include "scene/manager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_reader.h"
#include "platform/paths.h"
#include "script/script_charge.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "shell/text_parse.h"

CManager::CManager() {
    SetName("Resource Manager");
    SetSortLevel(-3000);
    // Registers itself as the app's manager; the destructor clears that only if it is still this
    // object.
    g_app.p_manager = this;
}

CManager::~CManager() {
    DeleteAllResources();
    if (g_app.p_manager == this) g_app.p_manager = nullptr;
}

void CManager::Think() {}
void CManager::Render() {}

// The device events reach every resource in ascending id order, then the displaced ones.
#define FOR_EACH_RESOURCE(call)                                       \
    do {                                                              \
        for (auto& entry : m_resources) entry.second->call();         \
        for (auto& displaced : m_displaced) displaced->call();        \
    } while (0)

void CManager::OnDeviceRestored() { FOR_EACH_RESOURCE(OnDeviceRestored); }
void CManager::OnDeviceCreated() { FOR_EACH_RESOURCE(OnDeviceCreated); }
void CManager::OnDeviceDestroyed() {
    // Spare textures are dropped before the resources hear of the loss, so none is handed out
    // across a lost or destroyed device.
    m_spare_textures.clear();
    FOR_EACH_RESOURCE(OnDeviceDestroyed);
}
void CManager::OnDeviceLost() {
    m_spare_textures.clear();
    FOR_EACH_RESOURCE(OnDeviceLost);
}

#undef FOR_EACH_RESOURCE

CResource* CManager::Find(int32_t id) const {
    auto it = m_resources.find(id);
    return it == m_resources.end() ? nullptr : it->second.get();
}

void CManager::LogWrongClass(int32_t id) const {
    LogError("Resource %d is not of the kind asked for.", id);
}

namespace {

// A name as it is compared: cut as a resource keeps it, without case.
std::string FoldedName(const char* name) {
    // Cut at kMaxName as stored names are. Only ASCII A to Z is folded, so "Tex.PNG" and "tex.png"
    // share a key.
    std::string folded(name, strnlen(name, CResource::kMaxName));
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

// The file a resource of this name opens, as the reader knows it (every name of one file gives
// one), in text; empty when it opens none. The name is taken under the working directory (a
// mod's), else under the game's, as the loaders resolve it (ResolveDataFile). Following a path
// on the file system, with the directories read to match its case, is work done for the script
// that named it.
std::string FileOfName(const std::string& name) {
    platform::PathReads reads;
    platform::FileIdentity identity;
    // Tried relative to the working directory first, then under the executable's directory.
    bool found = platform::IdentifyFile(name, &identity, &reads) == platform::ReadResult::Ok;
    if (!found)
        found = platform::IdentifyFile(std::string(GetExeDirCached()) + name, &identity, &reads) ==
                platform::ReadResult::Ok;
    // The charge is a fixed cost per lookup plus a cost per directory and per entry read while
    // matching case. It is paid whether or not the file is found.
    ScriptChargeWork(kScriptOpsPerFileIdentified + int64_t(reads.directories) * kScriptOpsPerDirectoryRead +
                     int64_t(reads.entries) * kScriptOpsPerEntryRead);
    if (!found) return {};
    // Device and inode as text, for example "2049:131", so every spelling that reaches the same
    // file gives the same key.
    return std::to_string(identity.file.device) + ":" + std::to_string(identity.file.inode);
}

}  // namespace

size_t CManager::KeyHash::operator()(const Key& key) const {
    // The type is mixed in by a multiply, so the same text under two types hashes apart.
    return std::hash<std::string>()(key.text) ^ (size_t(uint32_t(key.type)) * 0x9E3779B97F4A7C15ull);
}

int32_t CManager::FindByKeys(int32_t type, const char* name, std::string* file, bool* file_looked_for) const {
    auto it = m_by_name.find(Key{type, FoldedName(name)});
    // The vectors are kept ascending, so front() is the lowest id under the key.
    if (it != m_by_name.end()) return it->second.front();
    *file = FileOfName(std::string(name, strnlen(name, CResource::kMaxName)));
    *file_looked_for = true;
    if (file->empty()) return 0;
    it = m_by_file.find(Key{type, *file});
    return it == m_by_file.end() ? 0 : it->second.front();
}

int32_t CManager::FindByTypeAndName(int32_t type, const char* name) const {
    if (!name || !name[0]) return 0;
    std::string file;
    bool file_looked_for = false;
    return FindByKeys(type, name, &file, &file_looked_for);
}

int32_t CManager::GetResource(int32_t type, const char* name) {
    if (!name) name = "";
    std::string file;
    bool file_looked_for = false;
    if (name[0]) {
        if (int32_t id = FindByKeys(type, name, &file, &file_looked_for)) {
            // Never null: every id in the lookups is also in m_resources, because Enter and Forget
            // maintain both.
            Find(id)->AddRef();
            return id;
        }
    }
    // The id is taken before creation, so a type without a class still uses up an id.
    const int32_t id = ++i_next_id;
    std::unique_ptr<CResource> resource = CreateResourceOfType(type);
    if (!resource) return 0;
    resource->SetName(name);
    resource->i_created_step = g_app.i_step_count;
    resource->i_type = type;
    // Marks an on-demand resource; UnloadReservedOfType skips these.
    resource->b_dynamic = 1;
    resource->AddRef();
    // Without a lookup (empty name) Enter identifies the file itself, but only for a non-empty
    // name.
    Enter(id, std::move(resource), file_looked_for ? &file : nullptr);
    return id;
}

namespace {

// Sorted insertion keeps each id list ascending.
void AddId(std::vector<int32_t>* ids, int32_t id) { ids->insert(std::lower_bound(ids->begin(), ids->end(), id), id); }

}  // namespace

void CManager::Enter(int32_t id, std::unique_ptr<CResource> resource, const std::string* file) {
    auto it = m_resources.find(id);
    if (it != m_resources.end()) {
        LogError("Resource %s is overwriting resource %s!", resource->GetName(), it->second->GetName());
        // The old object's keys are removed before it moves to m_displaced. Lookups by name or
        // file then reach only the new resource, and the old object stays alive for holders that
        // still point at it.
        Forget(id, *it->second);
        m_displaced.push_back(std::move(it->second));
    }
    const char* name = resource->GetName();
    if (name[0]) {
        AddId(&m_by_name[Key{resource->i_type, FoldedName(name)}], id);
        // Unnamed resources get no name key and no file key.
        const std::string found = file ? *file : FileOfName(name);
        if (!found.empty()) {
            AddId(&m_by_file[Key{resource->i_type, found}], id);
            m_file_of[id] = found;
        }
    }
    // This also replaces the moved-from entry left by a displaced resource.
    m_resources[id] = std::move(resource);
}

void CManager::Forget(int32_t id, const CResource& resource) {
    // Removes every copy of the id and drops a key whose list becomes empty, so no lookup keeps an
    // empty vector.
    auto drop = [id](Lookup& lookup, const Key& key) {
        auto it = lookup.find(key);
        if (it == lookup.end()) return;
        std::vector<int32_t>& ids = it->second;
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        if (ids.empty()) lookup.erase(it);
    };
    if (resource.GetName()[0]) drop(m_by_name, Key{resource.i_type, FoldedName(resource.GetName())});
    auto file = m_file_of.find(id);
    // Resources whose name opened no file have no file key to remove.
    if (file == m_file_of.end()) return;
    drop(m_by_file, Key{resource.i_type, file->second});
    m_file_of.erase(file);
}

int32_t CManager::Release(int32_t id) {
    // While DeleteAllResources runs, releases from destructors do nothing; the loop there deletes
    // everything.
    if (b_unloading) return 0;
    auto it = m_resources.find(id);
    if (it == m_resources.end()) {
        LogError("Can't release resource %d, it doesn't exist.", id);
        return 0;
    }
    // Refuses to count below zero.
    if (it->second->i_ref_count <= 0) {
        LogError("Can't release resource %d (%s), it holds no reference.", id, it->second->GetName());
        return 0;
    }
    const int32_t remaining = it->second->Release();
    // A kept resource at zero stays in the map and the lookups; DropUnreferenced removes it later.
    if (remaining != 0 || it->second->b_keep_loaded) return remaining;
    Delete(it);
    return 0;
}

bool CManager::DropUnreferenced(int32_t id) {
    auto it = m_resources.find(id);
    if (b_unloading || it == m_resources.end() || it->second->i_ref_count > 0 || !it->second->b_keep_loaded)
        return false;
    Delete(it);
    return true;
}

void CManager::Delete(std::map<int32_t, std::unique_ptr<CResource>>::iterator it) {
    // Out of the map before it is deleted: its destructor may release resources it holds.
    Forget(it->first, *it->second);
    std::unique_ptr<CResource> gone = std::move(it->second);
    m_resources.erase(it);
    // Destroyed last, after the map entry and iterator are no longer used.
    gone.reset();
}

void CManager::AddRef(int32_t id) {
    if (CResource* resource = Find(id))
        resource->AddRef();
    else
        LogError("Can't add a reference to resource %d, it doesn't exist.", id);
}

bool CManager::EnsureLoaded(int32_t id) {
    CResource* resource = Find(id);
    if (!resource) {
        LogError("Can't load resource %d, it doesn't exist.", id);
        return false;
    }
    if (resource->b_loaded) return false;
    // Asks directly for the device data; success is not checked.
    resource->OnDeviceCreated();
    return true;
}

bool CManager::Exists(int32_t id) const { return Find(id) != nullptr; }

void CManager::Reserve(int32_t id, int32_t type, int32_t param, const char* name) {
    if (!name) name = "";
    // Reserved ids lie from 1 to 10000; the dynamic ids above them come from GetResource.
    if (id <= 0 || id >= kFirstDynamicId) {
        LogError("Can't reserve resource id %d for %s, reserved ids lie from 1 to %d.", id, name,
                 kFirstDynamicId - 1);
        return;
    }
    std::unique_ptr<CResource> resource = CreateResourceOfType(type);
    if (!resource) return;
    resource->SetName(name);
    resource->i_type = type;
    resource->i_created_step = g_app.i_step_count;
    resource->i_param = param;
    Enter(id, std::move(resource), nullptr);
}

void CManager::AddResource(int32_t id, std::unique_ptr<CResource> resource) {
    if (resource) Enter(id, std::move(resource), nullptr);
}

namespace {

// A decimal id as the list writes it: leading digits count, anything else reads as 0.
int32_t ParseId(const char* text) {
    if (!text) return 0;
    errno = 0;
    // Leading digits count: "42abc" gives 42, and "abc" gives 0, which is then refused.
    // Out-of-range values clamp to INT_MIN or INT_MAX and fail the caller's range check.
    const long value = strtol(text, nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return value < 0 ? INT_MIN : INT_MAX;
    return int32_t(value);
}

// UTF-16 lines of the list are file names; only ASCII is expected, anything else becomes '?'.
std::string Narrow(const char16_t* line) {
    std::string out;
    // Code units from 0x80 to 0xFF also pass through as their low byte; only units of 0x100 and
    // above become '?'.
    for (; *line; ++line) out += *line < 0x100 ? char(*line) : '?';
    return out;
}

}  // namespace

bool CManager::LoadResourceList(const char* path) {
    if (!path) return false;
    std::string tried = path;
    // When the file is not found on disk, the copy under the executable's directory is opened
    // instead.
    if (!FileExistsOnDisk(path)) {
        LogMsg("%s missing from mod dir, using base dir instead.", path);
        tried = std::string(GetExeDirCached()) + path;
    }
    CTextParse parse;
    if (!parse.Open(tried.c_str())) {
        LogError("Couldn't open resource list %s.", tried.c_str());
        return false;
    }
    std::string line;
    for (;;) {
        if (parse.b_unicode) {
            const char16_t* wide = nullptr;
            if (!parse.GetLineW(&wide) || !wide) break;
            line = Narrow(wide);
        } else {
            const char* narrow = nullptr;
            if (!parse.GetLine(&narrow) || !narrow) break;
            line = narrow;
        }
        std::string keyword, id_text, file;
        GetField(line.c_str(), 1, '|', keyword);
        // Only lines whose first field is set_texture act. Example: "set_texture|12|texture/a.png"
        // reserves texture id 12 named texture/a.png.
        if (keyword != "set_texture") continue;
        GetField(line.c_str(), 2, '|', id_text);
        GetField(line.c_str(), 3, '|', file);
        const int32_t id = ParseId(id_text.c_str());
        if (id <= 0 || id >= kFirstDynamicId) {
            LogError("Resource list %s: id %s of %s refused, ids lie from 1 to %d.", tried.c_str(),
                     id_text.c_str(), file.c_str(), kFirstDynamicId - 1);
            continue;
        }
        Reserve(id, kResTexture, 1, file.c_str());
    }
    return true;
}

void CManager::UnloadReservedOfType(int32_t type) {
    for (auto& [id, resource] : m_resources) {
        // Only reserved (non-dynamic) resources of the type are touched.
        if (resource->i_type != type || resource->b_dynamic) continue;
        while (resource->i_ref_count > 0) resource->Release();
        resource->OnDeviceLost();
    }
}

void CManager::ListResources() {
    LogMsg("Listing resources...");
    for (const auto& [id, resource] : m_resources) {
        char loaded[64] = "";
        if (resource->b_loaded) snprintf(loaded, sizeof loaded, "(loaded) (%d refs)", resource->i_ref_count);
        LogMsg("%d (%s) - Name: %s %s", id, ResourceTypeLabel(resource->i_type), resource->GetName(), loaded);
    }
}

platform::TexturePtr CManager::TakeSpareTexture(uint32_t width, uint32_t height, uint32_t levels,
                                              platform::Format format) {
    // A levels value of 0 means the full mip chain, so a spare must match that length exactly.
    const uint32_t chain = levels ? levels : platform::Texture::FullChainLength(width, height);
    for (auto it = m_spare_textures.begin(); it != m_spare_textures.end(); ++it) {
        const platform::Texture& spare = **it;
        if (spare.GetWidth() != width || spare.GetHeight() != height || spare.GetFormat() != format ||
            spare.GetLevelCount() != chain)
            continue;
        // The first matching spare is handed over and removed from the pool.
        platform::TexturePtr taken = std::move(*it);
        m_spare_textures.erase(it);
        return taken;
    }
    return nullptr;
}

void CManager::KeepSpareTexture(platform::TexturePtr texture) {
    // One level only: the fill a created texture gets clears level 0, and a lower level would
    // keep what it showed before.
    if (!texture || texture->GetLevelCount() != 1 || b_unloading || !g_app.p_device ||
        m_spare_textures.size() >= kMaxSpareTextures)
        return;
    m_spare_textures.push_back(std::move(texture));
}

void CManager::DeleteAllResources() {
    // Set for the whole teardown, so Release ignores calls and KeepSpareTexture refuses new
    // spares. Resources go in ascending id order.
    b_unloading = 1;
    while (!m_resources.empty()) Delete(m_resources.begin());
    m_by_name.clear();
    m_by_file.clear();
    m_file_of.clear();
    // Displaced objects live until here, after every resource is gone.
    m_displaced.clear();
    m_spare_textures.clear();
    b_unloading = 0;
}
