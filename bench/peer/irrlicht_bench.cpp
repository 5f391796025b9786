// The peer: Irrlicht 1.8 with its OpenGL driver drawing the bench world of world_content.h (the
// same zone, textures, buildings, items, light, fog and particle counts) into an 800 x 600
// window, and loading it from its own scene and mesh files. Names end in _Irrlicht so each
// figure stands beside the game's _Pellovar one.
#include <benchmark/benchmark.h>

#include <irrlicht/irrlicht.h>
#include <GL/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame_server.h"
#include "peer_world.h"

using namespace irr;

namespace {

const video::SColor kSky(255, 179, 204, 230);

const peer::World& Content() { return peer::TheWorld(); }

struct Peer {
    Peer() {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = core::dimension2d<u32>(Content().width, Content().height);
        p.Bits = 24;
        p.ZBufferBits = 24;
        p.Vsync = false;
        p.LoggingLevel = ELL_ERROR;
        device = createDeviceEx(p);
        if (!device) return;
        driver = device->getVideoDriver();
        smgr = device->getSceneManager();
    }
    IrrlichtDevice* device = nullptr;
    video::IVideoDriver* driver = nullptr;
    scene::ISceneManager* smgr = nullptr;
};

Peer& ThePeer() {
    static Peer* peer = new Peer();
    return *peer;
}

video::ITexture* Texture(int id) { return ThePeer().driver->getTexture(Content().TexturePath(id).c_str()); }

core::vector3df CornerNormal(const peer::World& zone, int c, int r) {
    core::vector3df normal(zone.Height(c - 1, r) - zone.Height(c + 1, r), 2 * zone.tile_size,
                           zone.Height(c, r - 1) - zone.Height(c, r + 1));
    return normal.normalize();
}

void SetCommon(video::SMaterial& m) {
    m.Lighting = true;
    m.FogEnable = true;
    m.DiffuseColor = video::SColor(255, 255, 255, 255);
    m.AmbientColor = video::SColor(255, 128, 128, 128);
    m.ColorMaterial = video::ECM_DIFFUSE;
    for (int k = 0; k < 2; ++k) {
        m.TextureLayer[k].TextureWrapU = video::ETC_CLAMP_TO_EDGE;
        m.TextureLayer[k].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
        m.TextureLayer[k].BilinearFilter = true;
    }
}

// One buffer per tile with its base and overlay, as the game draws the ground: the overlay
// blended over the base in one pass.
void AddTerrain(scene::SMesh* mesh, const peer::World& zone) {
    const int n = zone.tiles_across;
    const float t = zone.tile_size;
    for (int r = 0; r < zone.tiles_down; ++r)
        for (int c = 0; c < n; ++c) {
            const peer::Tile& tile = zone.tiles[size_t(c + r * n)];
            auto* buffer = new scene::SMeshBufferLightMap();
            for (int k = 0; k < 4; ++k) {
                const int dc = k & 1, dr = k >> 1;
                const float h = zone.Height(c + dc, r + dr);
                buffer->Vertices.push_back(video::S3DVertex2TCoords(
                    core::vector3df(float(c + dc) * t, h, float(r + dr) * t), CornerNormal(zone, c + dc, r + dr),
                    video::SColor(128, 255, 255, 255), core::vector2df(float(dc), float(1 - dr)),
                    core::vector2df(float(dc), float(1 - dr))));
            }
            for (u16 i : {0, 2, 1, 1, 2, 3}) buffer->Indices.push_back(i);
            video::SMaterial& m = buffer->Material;
            SetCommon(m);
            m.MaterialType = video::EMT_SOLID_2_LAYER;
            m.setTexture(0, Texture(tile.base));
            m.setTexture(1, Texture(tile.overlay));
            buffer->recalculateBoundingBox();
            mesh->addMeshBuffer(buffer);
            buffer->drop();
        }
}

void AddQuad(scene::SMeshBuffer* b, core::vector3df a, core::vector3df e1, core::vector3df e2, float u_repeat) {
    const u16 base = u16(b->Vertices.size());
    core::vector3df normal = e2.crossProduct(e1).normalize();
    const core::vector3df corners[4] = {a, a + e1, a + e2, a + e1 + e2};
    const core::vector2df uv[4] = {{0, 1}, {u_repeat, 1}, {0, 0}, {u_repeat, 0}};
    for (int k = 0; k < 4; ++k) b->Vertices.push_back(video::S3DVertex(corners[k], normal, video::SColor(255, 255, 255, 255), uv[k]));
    for (u16 i : {0, 2, 1, 1, 2, 3}) b->Indices.push_back(u16(base + i));
}

// Each building: its four outer walls (brick, one texture repeat per cell) and its roof.
void AddBuildings(scene::SMesh* mesh, const peer::World& zone) {
    for (const peer::Box& f : zone.buildings) {
        const float x0 = f.x0, x1 = f.x1, z0 = f.z0, z1 = f.z1, y0 = f.y0, y1 = f.y1;
        const float across = float(f.cells_across), down = float(f.cells_down);
        const core::vector3df up(0, y1 - y0, 0);
        auto* walls = new scene::SMeshBuffer();
        AddQuad(walls, {x0, y0, z0}, {x1 - x0, 0, 0}, up, across);
        AddQuad(walls, {x1, y0, z0}, {0, 0, z1 - z0}, up, down);
        AddQuad(walls, {x1, y0, z1}, {x0 - x1, 0, 0}, up, across);
        AddQuad(walls, {x0, y0, z1}, {0, 0, z0 - z1}, up, down);
        SetCommon(walls->Material);
        walls->Material.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
        walls->Material.setTexture(0, Texture(10));
        auto* roof = new scene::SMeshBuffer();
        AddQuad(roof, {x0, y1, z0}, {x1 - x0, 0, 0}, {0, 0, z1 - z0}, across * 0.2f);
        SetCommon(roof->Material);
        roof->Material.setTexture(0, Texture(11));
        for (scene::SMeshBuffer* b : {walls, roof}) {
            b->recalculateBoundingBox();
            mesh->addMeshBuffer(b);
            b->drop();
        }
    }
}

void AddItems(scene::ISceneManager* smgr, const peer::World& zone) {
    video::ITexture* sprites[2] = {ThePeer().driver->getTexture(zone.File("model/gnome.png").c_str()),
                                   ThePeer().driver->getTexture(zone.File("texture/particle/smoke.png").c_str())};
    for (const peer::Spot& s : zone.items) {
        scene::IBillboardSceneNode* b =
            smgr->addBillboardSceneNode(nullptr, core::dimension2df(1.5f, 1.5f), core::vector3df(s.x, s.y + 0.75f, s.z));
        b->setMaterialTexture(0, sprites[s.kind]);
        b->setMaterialType(video::EMT_TRANSPARENT_ALPHA_CHANNEL);
        b->setMaterialFlag(video::EMF_LIGHTING, true);
        b->setMaterialFlag(video::EMF_FOG_ENABLE, true);
    }
}

// The weather of the game's bench: light 0, ambient and linear fog.
void AddWeather(scene::ISceneManager* smgr, video::IVideoDriver* driver) {
    scene::ILightSceneNode* light = smgr->addLightSceneNode();
    video::SLight& data = light->getLightData();
    data.Type = video::ELT_DIRECTIONAL;
    data.DiffuseColor = video::SColorf(1, 0.95f, 0.85f);
    data.AmbientColor = video::SColorf(0, 0, 0);
    data.SpecularColor = video::SColorf(1, 1, 1);
    light->setRotation(core::vector3df(0.3f, -1, 0.4f).getHorizontalAngle());
    smgr->setAmbientLight(video::SColorf(0.35f, 0.35f, 0.4f));
    driver->setFog(video::SColor(0, 179, 204, 230), video::EFT_FOG_LINEAR, 60, 200, 0.01f, false, false);
}

// The whole scene as built at run time; the mesh goes into the cache under `mesh_name`.
scene::IMeshSceneNode* BuildScene(const char* mesh_name) {
    Peer& peer = ThePeer();
    const peer::World& zone = Content();
    auto* mesh = new scene::SMesh();
    AddTerrain(mesh, zone);
    AddBuildings(mesh, zone);
    mesh->setHardwareMappingHint(scene::EHM_STATIC);
    mesh->recalculateBoundingBox();
    auto* animated = new scene::SAnimatedMesh(mesh);
    peer.smgr->getMeshCache()->addMesh(mesh_name, animated);
    scene::IMeshSceneNode* node = peer.smgr->addMeshSceneNode(mesh);
    animated->drop();
    mesh->drop();
    AddItems(peer.smgr, zone);
    AddWeather(peer.smgr, peer.driver);
    return node;
}

// The chase camera on the game's target path: 12 behind, 6 above, looking at the target.
class Chase {
public:
    explicit Chase(scene::ISceneManager* smgr) {
        camera_ = smgr->addCameraSceneNode();
        camera_->setFOV(0.9f);
        camera_->setAspectRatio(float(Content().width) / float(Content().height));
        camera_->setNearValue(0.5f);
        camera_->setFarValue(300.0f);
    }
    core::vector3df Move(int frame) {
        const peer::World& zone = Content();
        const float extent = float(zone.tiles_across) * zone.tile_size;
        const float a = float(frame) * 0.004f, heading = a + 1.5708f;
        core::vector3df target(extent * 0.5f + std::cos(a) * extent * 0.3f, 0, extent * 0.5f + std::sin(a) * extent * 0.3f);
        target.Y = zone.GroundHeight(target.X, target.Z);
        core::vector3df eye = target - core::vector3df(std::sin(heading), 0, std::cos(heading)) * 12.0f;
        eye.Y = std::max(target.Y, zone.GroundHeight(eye.X, eye.Z)) + 6.0f;
        camera_->setPosition(eye);
        camera_->setTarget(target + core::vector3df(0, 1.5f, 0));
        return target;
    }

private:
    scene::ICameraSceneNode* camera_;
};

// 20 emitters of about 1000 live particles each (rate x mean life), additive and textured. The
// game's particle script gives a size of 0.15 to 0.3 as half a quad's width; the peer's sizes are
// whole widths, so 0.3 to 0.6 draws particles as large as the game's.
void AddParticles(scene::ISceneManager* smgr, video::IVideoDriver* driver, std::vector<scene::ISceneNode*>* out) {
    video::ITexture* spark = driver->getTexture(Content().File("texture/particle/fire.png").c_str());
    for (int k = 0; k < 20; ++k) {
        scene::IParticleSystemSceneNode* ps = smgr->addParticleSystemSceneNode(false);
        scene::IParticleEmitter* em = ps->createBoxEmitter(core::aabbox3df(-1, 0, -1, 1, 0, 1), core::vector3df(0, 0.003f, 0),
                                                           667, 667, video::SColor(255, 255, 128, 77),
                                                           video::SColor(255, 255, 255, 77), 1000, 2000, 20,
                                                           core::dimension2df(0.3f, 0.3f), core::dimension2df(0.6f, 0.6f));
        ps->setEmitter(em);
        em->drop();
        scene::IParticleAffector* fade = ps->createFadeOutParticleAffector(video::SColor(0, 0, 0, 0), 1000);
        ps->addAffector(fade);
        fade->drop();
        scene::IParticleAffector* gravity = ps->createGravityAffector(core::vector3df(0, -0.001f, 0), 2000);
        ps->addAffector(gravity);
        gravity->drop();
        ps->setMaterialFlag(video::EMF_LIGHTING, false);
        ps->setMaterialFlag(video::EMF_ZWRITE_ENABLE, false);
        ps->setMaterialTexture(0, spark);
        ps->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
        out->push_back(ps);
    }
}

bool Frame() {
    Peer& peer = ThePeer();
    if (!peer.device->run()) return false;
    peer.driver->beginScene(true, true, kSky);
    peer.smgr->drawAll();
    peer.driver->endScene();
    return true;
}

bool HavePeer(benchmark::State& state) {
    if (ThePeer().device) return true;
    state.SkipWithError("no Irrlicht OpenGL device (run under xvfb-run)");
    return false;
}

void Shot(const char* suffix) {
    const char* shot = std::getenv("PELLOVAR_BENCH_SHOT");
    if (!shot) return;
    // The back buffer of a frame not yet shown.
    Peer& peer = ThePeer();
    peer.driver->beginScene(true, true, kSky);
    peer.smgr->drawAll();
    const int w = Content().width, h = Content().height;
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    peer.driver->endScene();
    stbi_flip_vertically_on_write(1);
    stbi_write_png((std::string(shot) + suffix + ".png").c_str(), w, h, 3, rgb.data(), w * 3);
}

// The scene manager, emptied and given the built scene.
scene::ISceneManager* FreshScene() {
    ThePeer().smgr->clear();
    BuildScene("bench-frame.irrmesh");
    return ThePeer().smgr;
}

// The frame or particle scene, built, with the chase camera and the emitters following the
// target; Next() places them for the next frame and draws it.
class Frames {
public:
    explicit Frames(bool particles) : chase_(FreshScene()) {
        Peer& peer = ThePeer();
        if (particles) AddParticles(peer.smgr, peer.driver, &emitters_);
        // Two seconds of frames fill the particle systems.
        const u32 start = peer.device->getTimer()->getRealTime();
        while (peer.device->getTimer()->getRealTime() - start < (particles ? 2000u : 100u))
            if (!Next()) break;
        Shot(particles ? "-irrlicht-particles" : "-irrlicht");
    }
    ~Frames() { ThePeer().smgr->clear(); }
    bool Next() {
        const core::vector3df target = chase_.Move(frame_++);
        for (size_t k = 0; k < emitters_.size(); ++k)
            emitters_[k]->setPosition(target + core::vector3df(float(int(k % 5) - 2) * 3.0f, 1.0f, float(k / 5) * 3.0f - 4.5f));
        return Frame();
    }

private:
    Chase chase_;
    std::vector<scene::ISceneNode*> emitters_;
    int frame_ = 0;
};

void RunFrames(benchmark::State& state, bool particles) {
    if (!HavePeer(state)) return;
    Frames frames(particles);
    for (auto _ : state) frames.Next();
}

void BM_ZoneFrame_Irrlicht(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_ZoneFrame_Irrlicht)->Iterations(600)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZoneParticles_Irrlicht(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_ZoneParticles_Irrlicht)->Iterations(600)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Irrlicht's own zone files: the ground and buildings as an .irrmesh, the items, light and
// fog in an .irr scene, written once from the built scene; each iteration loads them and
// makes them drawable (textures and buffers), from empty caches.
void BM_ZoneLoad_Irrlicht(benchmark::State& state) {
    if (!HavePeer(state)) return;
    Peer& peer = ThePeer();
    const std::string mesh_file = Content().File("data/bench.irrmesh");
    const std::string scene_file = Content().File("data/bench.irr");
    peer.smgr->clear();
    scene::IMeshSceneNode* node = BuildScene(mesh_file.c_str());
    scene::IMeshWriter* writer = peer.smgr->createMeshWriter(scene::EMWT_IRR_MESH);
    io::IWriteFile* out = peer.device->getFileSystem()->createAndWriteFile(mesh_file.c_str());
    const bool written = writer && out && writer->writeMesh(out, node->getMesh()) && peer.smgr->saveScene(scene_file.c_str());
    if (out) out->drop();
    if (writer) writer->drop();
    if (!written) {
        state.SkipWithError("cannot write the peer's scene files");
        return;
    }
    // The scene names its mesh relative to its own folder.
    peer.device->getFileSystem()->changeWorkingDirectoryTo(Content().File("data").c_str());
    for (auto _ : state) {
        state.PauseTiming();
        peer.smgr->clear();
        peer.smgr->getMeshCache()->clear();
        peer.driver->removeAllTextures();
        peer.driver->removeAllHardwareBuffers();
        state.ResumeTiming();
        peer.smgr->loadScene(scene_file.c_str());
        Chase chase(peer.smgr);
        chase.Move(0);
        // Drawing once uploads the textures and the buffers, as the game's load does.
        Frame();
    }
    state.counters["buffers"] = double(peer.smgr->getMeshCache()->getMeshCount() ? peer.smgr->getMeshCache()->getMeshByIndex(0)->getMeshBufferCount() : 0);
    Shot("-irrlicht-load");
    peer.smgr->clear();
}
BENCHMARK(BM_ZoneLoad_Irrlicht)->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame or particle scene, as its benchmark runs it, served to bench_versus.
int ServeScene(const bench::ServeRequest& request) {
    if (!ThePeer().device || (request.scene != "frame" && request.scene != "particles")) return 1;
    std::unique_ptr<Frames> frames;
    auto make_scene = [&]() -> std::function<void()> {
        frames.reset();
        frames = std::make_unique<Frames>(request.scene == "particles");
        return [&] { frames->Next(); };
    };
    // The particle systems emit and age by the device's virtual clock: stopped while the game
    // draws, they go on from frame to frame as in an uninterrupted run.
    ITimer* timer = ThePeer().device->getTimer();
    return bench::ServeFrames(request, make_scene, [&](bool hold) { hold ? timer->stop() : timer->start(); });
}

}  // namespace

int main(int argc, char** argv) { return bench::ServeOrBenchmark(argc, argv, ServeScene); }
