#include "scene/manager.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/paths.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "shell/text_parse.h"

CManager::CManager() {
    SetName("Resource Manager");
    SetSortLevel(-3000);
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

int32_t CManager::FindByTypeAndName(int32_t type, const char* name) const {
    if (!name) return 0;
    for (const auto& [id, resource] : m_resources)
        if (resource->i_type == type && platform::EqualNoCase(resource->GetName(), name)) return id;
    return 0;
}

int32_t CManager::GetResource(int32_t type, const char* name) {
    if (!name) name = "";
    if (name[0]) {
        if (int32_t id = FindByTypeAndName(type, name)) {
            Find(id)->AddRef();
            return id;
        }
    }
    const int32_t id = ++i_next_id;
    std::unique_ptr<CResource> resource = CreateResourceOfType(type);
    if (!resource) return 0;
    resource->SetName(name);
    resource->i_created_step = g_app.i_step_count;
    resource->i_type = type;
    resource->b_dynamic = 1;
    resource->AddRef();
    m_resources[id] = std::move(resource);
    return id;
}

int32_t CManager::Release(int32_t id) {
    if (b_unloading) return 0;
    auto it = m_resources.find(id);
    if (it == m_resources.end()) {
        LogError("Can't release resource %d, it doesn't exist.", id);
        return 0;
    }
    if (it->second->i_ref_count <= 0) {
        LogError("Can't release resource %d (%s), it holds no reference.", id, it->second->GetName());
        return 0;
    }
    const int32_t remaining = it->second->Release();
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
    std::unique_ptr<CResource> gone = std::move(it->second);
    m_resources.erase(it);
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
    resource->OnDeviceCreated();
    return true;
}

bool CManager::Exists(int32_t id) const { return Find(id) != nullptr; }

void CManager::Reserve(int32_t id, int32_t type, int32_t param, const char* name) {
    if (!name) name = "";
    if (id <= 0 || id >= kFirstDynamicId) {
        LogError("Can't reserve resource id %d for %s, reserved ids lie from 1 to %d.", id, name,
                 kFirstDynamicId - 1);
        return;
    }
    std::unique_ptr<CResource> resource = CreateResourceOfType(type);
    if (!resource) return;
    auto it = m_resources.find(id);
    if (it != m_resources.end()) {
        LogError("Resource %s is overwriting resource %s!", name, it->second->GetName());
        m_displaced.push_back(std::move(it->second));
    }
    resource->SetName(name);
    resource->i_type = type;
    resource->i_created_step = g_app.i_step_count;
    resource->i_param = param;
    m_resources[id] = std::move(resource);
}

namespace {

// A decimal id as the list writes it: leading digits count, anything else reads as 0.
int32_t ParseId(const char* text) {
    if (!text) return 0;
    errno = 0;
    const long value = strtol(text, nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return value < 0 ? INT_MIN : INT_MAX;
    return int32_t(value);
}

// UTF-16 lines of the list are file names; only ASCII is expected, anything else becomes '?'.
std::string Narrow(const char16_t* line) {
    std::string out;
    for (; *line; ++line) out += *line < 0x100 ? char(*line) : '?';
    return out;
}

}  // namespace

bool CManager::LoadResourceList(const char* path) {
    if (!path) return false;
    std::string tried = path;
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
    const uint32_t chain = levels ? levels : platform::Texture::FullChainLength(width, height);
    for (auto it = m_spare_textures.begin(); it != m_spare_textures.end(); ++it) {
        const platform::Texture& spare = **it;
        if (spare.GetWidth() != width || spare.GetHeight() != height || spare.GetFormat() != format ||
            spare.GetLevelCount() != chain)
            continue;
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
    b_unloading = 1;
    while (!m_resources.empty()) Delete(m_resources.begin());
    m_displaced.clear();
    m_spare_textures.clear();
    b_unloading = 0;
}
