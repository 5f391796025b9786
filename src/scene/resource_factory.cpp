/*
 * Maps a resource type number to a new, unloaded resource object of the matching class. An unknown
 * type is logged and yields null, which callers must check.
 */
#include "scene/manager.h"
#include "scene/resource_anim.h"
#include "scene/resource_kdl.h"
#include "scene/resource_md2.h"
#include "scene/resource_pmesh.h"
#include "scene/resource_sphere.h"
#include "scene/resource_sprite.h"
#include "scene/resource_tex.h"
#include "shell/log.h"

std::unique_ptr<CResource> CreateResourceOfType(int32_t type) {
    switch (type) {
        case kResTexture: return std::make_unique<CResourceTex>();
        case kResXMesh: return std::make_unique<CResourcePMesh>();
        case kRes3dsMesh: return std::make_unique<CResource3DS>();
        case kResSphere: return std::make_unique<CResourceSphere>();
        case kResSprite: return std::make_unique<CResourceSprite>();
        case kResMD2: return std::make_unique<CResourceMD2>();
        case kResKDL: return std::make_unique<CResourceKDL>();
        // Any type without a case here, whatever its number, is refused.
        default:
            LogError("Unknown resource type.");
            return nullptr;
    }
}
