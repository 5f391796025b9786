#pragma once
// The resource manager: resources are shared by type and by the file they open, counted by
// references and deleted when the last goes. A name is found as written (without case) or as
// another spelling of the same file ("texture\.\a.png", "texture/a.png"); a name that opens
// no file is found only as written. Reserved ids (below 10001) come from the resource list
// "data\textures.txt"; ids given on demand start at 10001 and are never reused.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device.h"
#include "scene/resource.h"
#include "scene/thing.h"

class CManager : public CThing {
public:
    static constexpr int32_t kFirstDynamicId = 10001;

    CManager();
    ~CManager() override;

    void Think() override;
    void Render() override;
    void OnDeviceRestored() override;
    void OnDeviceCreated() override;
    void OnDeviceDestroyed() override;
    void OnDeviceLost() override;

    // The id of the resource of this type and name with one more reference, or a new resource
    // (not loaded); 0 for a type without a class. An empty name always makes a new resource.
    int32_t GetResource(int32_t type, const char* name);
    // Drops one reference; at zero the resource is deleted and its id forgotten, unless it is kept
    // loaded (then a later GetResource of its name finds it as it was). 0 while the manager
    // unloads everything, and for an unknown id (logged).
    int32_t Release(int32_t id);
    // Deletes a kept resource that nothing references any more, so that its file is read anew
    // when it is next asked for; false (and nothing done) for any other id.
    bool DropUnreferenced(int32_t id);
    void AddRef(int32_t id);
    // Creates the device data of an unloaded resource: true when it asked (even if the load
    // failed), false when it was loaded already or the id is unknown.
    bool EnsureLoaded(int32_t id);
    bool Exists(int32_t id) const;
    // The resource of the type under that name or of the file the name opens (the lowest id when
    // several are), 0 when none: the file is found for a script that asked, which pays for it.
    int32_t FindByTypeAndName(int32_t type, const char* name) const;
    // An unloaded, unreferenced resource under a fixed id below 10001 (others are refused).
    void Reserve(int32_t id, int32_t type, int32_t param, const char* name);
    // A resource object made elsewhere (its type and name set) under a fixed id, found by its
    // name and file as any other; what held the id before is displaced as by Reserve.
    void AddResource(int32_t id, std::unique_ptr<CResource> resource);
    bool LoadResourceList(const char* path);
    void UnloadReservedOfType(int32_t type);
    void ListResources();
    void DeleteAllResources();

    // Created textures (a dialog's page, a banner) are made and dropped each time the interface
    // shows one: one of a single level whose holder went waits here for the next of the same
    // size and format, until the device goes. Take gives null when none fits; Keep refuses
    // others and any beyond kMaxSpareTextures.
    static constexpr size_t kMaxSpareTextures = 4;
    platform::TexturePtr TakeSpareTexture(uint32_t width, uint32_t height, uint32_t levels, platform::Format format);
    void KeepSpareTexture(platform::TexturePtr texture);
    size_t SpareTextureCount() const { return m_spare_textures.size(); }

    // The resource under the id, or null.
    CResource* Find(int32_t id) const;
    // The resource under the id when it is of class T, else null (logged when the id exists).
    template <class T>
    T* FindAs(int32_t id) const {
        CResource* resource = Find(id);
        T* typed = dynamic_cast<T*>(resource);
        if (resource && !typed) LogWrongClass(id);
        return typed;
    }

    int32_t i_next_id = kFirstDynamicId - 1;
    // Every resource by id; entries come and go only through the functions above, which keep
    // the lookups by name and by file with them.
    std::map<int32_t, std::unique_ptr<CResource>> m_resources;
    uint8_t b_unloading = 0;

private:
    // A type and a name folded to lower case, or a type and a file (FileOfName).
    struct Key {
        int32_t type;
        std::string text;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    // The ids under each key, in ascending order (the first is the one found).
    using Lookup = std::unordered_map<Key, std::vector<int32_t>, KeyHash>;

    void LogWrongClass(int32_t id) const;
    void Delete(std::map<int32_t, std::unique_ptr<CResource>>::iterator it);
    // The resource under the key of the name, else under the file the name opens; that file
    // (empty when it opens none) in *file when it was looked for.
    int32_t FindByKeys(int32_t type, const char* name, std::string* file, bool* file_looked_for) const;
    // Enters a resource in m_resources and in the lookups, under its name and the file it opens
    // (found here when not given); what held the id before goes to m_displaced.
    void Enter(int32_t id, std::unique_ptr<CResource> resource, const std::string* file);
    void Forget(int32_t id, const CResource& resource);

    Lookup m_by_name;
    Lookup m_by_file;
    // The file each resource was entered under.
    std::unordered_map<int32_t, std::string> m_file_of;
    // Objects whose id a later Reserve took over; their holders may still cache them, so they
    // live (and follow the device events) until the manager goes.
    std::vector<std::unique_ptr<CResource>> m_displaced;
    std::vector<platform::TexturePtr> m_spare_textures;
};

// The object of a type code, unnamed and unreferenced; null (and "Unknown resource type.") for a
// code without a class.
std::unique_ptr<CResource> CreateResourceOfType(int32_t type);
