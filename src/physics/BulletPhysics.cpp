#include "physics/BulletPhysics.h"

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <LinearMath/btQuickprof.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TriggerStep.h"
#include "platform/MeshRenderer.h"
#include "platform/PathFollower.h"
#include "platform/RigidBody.h"
#include "platform/RouteMover.h"
#include "platform/SceneObject.h"
#include "platform/TriggerVolume.h"
#include "platform/VehicleController.h"

namespace vanride {

namespace {

// Bullet steps the vans at 100 Hz, two sub-steps inside each 50 Hz game
// step. The wheels' rays hit boxes exactly (below), so a van at rest holds
// still at this rate; it once needed 200 Hz, when Bullet's own approximate
// ray test made a parked van bob and creep. One step of 20 ms holds it too,
// but a van at speed then moves over half a metre between two looks of its
// springs and tyres at the road: two keep the handling as it was tuned.
constexpr int kSubSteps = 2;
constexpr float kReverseTopKmh = 20.0f;
constexpr float kMaxSteerRadians = 0.55f;
// Scenery is solid: boxes (roads, kerbs, houses, walls, a tunnel) and
// cylinders (tree trunks, posts) that nothing moves. What hangs under a
// trigger volume (a stop's marker, a checkpoint's signs) is a sign to drive
// through, and what a mover carries (a van's body, a walking figure) moves
// with it, so neither is.

btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 fromBt(const btVector3& v) { return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())}; }
btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat fromBt(const btQuaternion& q) {
    return Quat{static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z())}
        .normalized();
}
btTransform transformOf(const SceneObject& o) { return btTransform(toBt(o.rotation()), toBt(o.position())); }

// Drag coefficient k (v' = -k v) as Bullet's damping fraction per second.
btScalar dampingFor(float k) { return static_cast<btScalar>(1.0 - std::exp(-std::max(0.0f, k))); }

// The wheels' rays. Bullet's ray test against a convex shape is an
// approximate convex cast whose error grows with the shape: on a road a few
// hundred metres long the hit height wanders by centimetres from step to
// step and a parked van bobs and creeps. Boxes and the ground plane are
// hit exactly here; other shapes go to Bullet's own test. The rays start
// inside the van's own chassis, which they pass through.
//
// A van casts four short rays each sub-step, close together. The first ray
// of a sub-step gathers what lies near all four (the world's objects, and
// each compound's pieces, with the bounds their trees hold); each ray then
// takes from that what its own bounds meet, by the same bounds test, in the
// same order: the same candidates a search of the trees would give it.
// Nothing moves in the trees while the vans cast (the sub-step has moved the
// bodies before); the next sub-step asks the world again. The scenery's
// pieces never move, so what was gathered of them, with room around, serves
// the sub-steps after as long as the rays stay inside it and the scenery is
// not rebuilt (its version, counted by the world, says so).
class WheelRays : public btVehicleRaycaster {
    // How far around the rays the scenery's pieces are gathered: a van at
    // 100 km/h moves 28 cm a sub-step.
    static constexpr btScalar kKeptRoom = 1.0f;

public:
    // tick: counts the world's sub-steps; scenery: the scenery's rebuilds.
    // solids: every body of the world that a ray can hit (all but the
    // volumes' ghosts, which push nothing), kept by the world.
    WheelRays(const std::vector<const btCollisionObject*>& solids, const btCollisionObject& chassis,
              const std::uint64_t& tick, const std::uint64_t& scenery)
        : solids_(solids), chassis_(chassis), tick_(tick), scenery_(scenery) {}
    // The van whose wheels cast: its wheels are placed for the sub-step
    // before the first of them casts.
    void setVehicle(const btRaycastVehicle* vehicle) { vehicle_ = vehicle; }

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        btVector3 low = from, high = from;
        low.setMin(to);
        high.setMax(to);
        if (!gathered_ || gatheredTick_ != tick_ || !within(low, high, gatheredLow_, gatheredHigh_)) gather(low, high);
        const btDbvtVolume bounds = btDbvtVolume::FromMM(low, high);

        btScalar best = 2;
        btVector3 normal(0, 1, 0);
        const btCollisionObject* hit = nullptr;
        for (std::size_t k = 0; k < used_; ++k) {
            const Near& n = near_[k];
            if (!Intersect(n.bounds, bounds)) continue;
            btScalar t = 2;
            btVector3 normalHere;
            if (!castObject(n, from, to, t, normalHere) || t >= best) continue;
            best = t;
            normal = normalHere;
            hit = n.object;
        }
        const btRigidBody* body = hit ? btRigidBody::upcast(hit) : nullptr;
        if (!body) return nullptr;
        result.m_hitPointInWorld = from.lerp(to, best);
        result.m_hitNormalInWorld = normal;
        result.m_distFraction = best;
        return const_cast<btRigidBody*>(body);
    }

    // The scenery compound's pieces placed in the world, one a child, kept
    // by the body that owns the compound (as its user pointer).
    using Places = std::vector<btTransform>;

private:
    struct Piece {
        int index;
        btDbvtVolume bounds;  // as the compound's tree holds it
    };
    // A compound's pieces near the rays.
    struct Gathered {
        const void* key = nullptr;  // the scenery compound's places
        std::uint64_t scenery = 0;  // the scenery's version it was gathered in
        bool tree = false;          // its pieces were gathered from its tree
        btVector3 low, high;        // what was gathered, in the compound's frame
        std::vector<Piece> pieces;  // by index
    };
    struct Near {
        const btCollisionObject* object;
        btDbvtVolume bounds;  // as the broadphase holds it
        Gathered* gathered = nullptr;  // a compound's
        bool unmoved = false;          // its frame is the world's own (the scenery's)
    };

    static bool within(const btVector3& low, const btVector3& high, const btVector3& outerLow,
                       const btVector3& outerHigh) {
        return low.x() >= outerLow.x() && low.y() >= outerLow.y() && low.z() >= outerLow.z() &&
               high.x() <= outerHigh.x() && high.y() <= outerHigh.y() && high.z() <= outerHigh.z();
    }

    // Everything near this ray and the rays of the van's other wheels (as
    // Bullet casts them: from the wheel's hard point along its suspension).
    void gather(const btVector3& rayLow, const btVector3& rayHigh) {
        gathered_ = true;
        gatheredTick_ = tick_;
        btVector3 low = rayLow, high = rayHigh;
        for (int i = 0; vehicle_ && i < vehicle_->getNumWheels(); ++i) {
            const btWheelInfo& wheel = vehicle_->getWheelInfo(i);
            const btVector3& from = wheel.m_raycastInfo.m_hardPointWS;
            const btVector3 to =
                from + wheel.m_raycastInfo.m_wheelDirectionWS * (wheel.getSuspensionRestLength() + wheel.m_wheelsRadius);
            low.setMin(from);
            low.setMin(to);
            high.setMax(from);
            high.setMax(to);
        }
        const btVector3 room(0.01f, 0.01f, 0.01f);
        gatheredLow_ = low - room;
        gatheredHigh_ = high + room;
        // The bodies whose bounds, as the broadphase holds them, meet the
        // gathered box: what a search of the broadphase would give, from the
        // handful of bodies that can be hit instead of every volume too.
        const btDbvtVolume gathered = btDbvtVolume::FromMM(gatheredLow_, gatheredHigh_);
        used_ = 0;
        others_ = 0;
        for (const btCollisionObject* o : solids_) {
            if (o == &chassis_ || !o->hasContactResponse()) continue;
            const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
            if (proxy && proxy->leaf && Intersect(proxy->leaf->volume, gathered)) addNear(*o, proxy->leaf->volume);
        }
    }

    void addNear(const btCollisionObject& o, const btDbvtVolume& bounds) {
        if (used_ == near_.size()) near_.emplace_back();
        Near& n = near_[used_++];
        n.object = &o;
        n.bounds = bounds;
        n.gathered = nullptr;
        const btCollisionShape* shape = o.getCollisionShape();
        if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return;
        n.unmoved = o.getWorldTransform() == btTransform::getIdentity();
        // The gathered box in the compound's frame, with room for rounding.
        btVector3 low, high;
        const btVector3 half = (gatheredHigh_ - gatheredLow_) * 0.5f;
        btTransformAabb(half, 0, o.getWorldTransform().inverse() * btTransform(btMatrix3x3::getIdentity(),
                                                                                 (gatheredLow_ + gatheredHigh_) * 0.5f),
                        low, high);
        const btVector3 room(0.01f, 0.01f, 0.01f);
        low -= room;
        high += room;
        // The scenery's compounds are known by their places, which stay
        // where they are through rebuilds: the version tells the rebuilds.
        const void* key = o.getUserPointer();
        const bool scenery = key != nullptr;
        if (scenery) {
            for (auto& g : kept_)
                if (g->key == key && g->scenery == scenery_ && within(low, high, g->low, g->high)) {
                    n.gathered = g.get();
                    return;
                }
        }
        // Anew: a scenery compound's with room for the next sub-steps (in
        // place of what was kept of it), another's for this sub-step.
        Gathered* g = nullptr;
        if (scenery) {
            for (auto& kept : kept_)
                if (kept->key == key || kept->scenery != scenery_) g = kept.get();
            if (!g) g = kept_.emplace_back(std::make_unique<Gathered>()).get();
            const btVector3 ahead(kKeptRoom, kKeptRoom, kKeptRoom);
            low -= ahead;
            high += ahead;
        } else {
            if (others_ == other_.size()) other_.push_back(std::make_unique<Gathered>());
            g = other_[others_++].get();
        }
        g->key = key;
        g->scenery = scenery_;
        g->low = low;
        g->high = high;
        g->pieces.clear();
        const btDbvt* tree = static_cast<const btCompoundShape*>(shape)->getDynamicAabbTree();
        g->tree = tree && tree->m_root;
        n.gathered = g;
        if (!g->tree) return;
        struct Pieces : btDbvt::ICollide {
            std::vector<Piece>* found = nullptr;
            void Process(const btDbvtNode* leaf) override { found->push_back({leaf->dataAsInt, leaf->volume}); }
        } collect;
        collect.found = &g->pieces;
        tree->collideTV(tree->m_root, btDbvtVolume::FromMM(low, high), collect);
        std::sort(g->pieces.begin(), g->pieces.end(), [](const Piece& a, const Piece& b) { return a.index < b.index; });
    }

    // The nearest entry of the ray into the object. The scenery is two
    // compounds (the road's pieces and the rest): a compound's pieces whose
    // bounds meet the ray's own are cast, in the order they were added, so
    // the answer does not hang on the tree's shape.
    bool castObject(const Near& n, const btVector3& from, const btVector3& to, btScalar& t, btVector3& normal) {
        const btCollisionObject& o = *n.object;
        const btCollisionShape* shape = o.getCollisionShape();
        const btTransform& frame = o.getWorldTransform();
        if (!n.gathered) return cast(o, *shape, frame, from, to, t, normal);
        const Gathered& g = *n.gathered;
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        const auto* places = static_cast<const Places*>(o.getUserPointer());
        if (places && places->size() != static_cast<std::size_t>(compound->getNumChildShapes())) places = nullptr;
        pieces_.clear();
        if (g.tree) {
            btVector3 a = from, b = to;
            if (!n.unmoved) {
                const btTransform inverse = frame.inverse();
                a = inverse(from);
                b = inverse(to);
            }
            btVector3 low = a, high = a;
            low.setMin(b);
            high.setMax(b);
            const btDbvtVolume bounds = btDbvtVolume::FromMM(low, high);
            if (within(low, high, g.low, g.high)) {
                for (const Piece& p : g.pieces)
                    if (Intersect(p.bounds, bounds)) pieces_.push_back(p.index);
            } else {
                // Out of what was gathered (never for a wheel's ray): ask the tree.
                struct Pieces : btDbvt::ICollide {
                    std::vector<int>* found = nullptr;
                    void Process(const btDbvtNode* leaf) override { found->push_back(leaf->dataAsInt); }
                } collect;
                collect.found = &pieces_;
                const btDbvt* tree = compound->getDynamicAabbTree();
                tree->collideTV(tree->m_root, bounds, collect);
                std::sort(pieces_.begin(), pieces_.end());
            }
        } else {
            for (int i = 0; i < compound->getNumChildShapes(); ++i) pieces_.push_back(i);
        }
        bool any = false;
        for (int i : pieces_) {
            btScalar ti = 2;
            btVector3 ni;
            const btTransform place = places ? (*places)[static_cast<std::size_t>(i)] : frame * compound->getChildTransform(i);
            if (!cast(o, *compound->getChildShape(i), place, from, to, ti, ni) || ti >= t) continue;
            t = ti;
            normal = ni;
            any = true;
        }
        return any;
    }

    // The fraction along from..to where the ray enters the shape placed at
    // frame, and the surface normal there.
    static bool cast(const btCollisionObject& o, const btCollisionShape& shapeRef, const btTransform& frame,
                     const btVector3& from, const btVector3& to, btScalar& t, btVector3& normal) {
        const btCollisionShape* shape = &shapeRef;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            const btVector3 a = frame.invXform(from), b = frame.invXform(to), d = b - a;
            btScalar enter = 0, leave = 1;
            int axis = -1;
            btScalar side = 0;
            for (int i = 0; i < 3; ++i) {
                if (std::abs(d[i]) < 1e-9f) {
                    if (a[i] < -half[i] || a[i] > half[i]) return false;
                    continue;
                }
                btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
                btScalar s = -1;
                if (t0 > t1) {
                    std::swap(t0, t1);
                    s = 1;
                }
                if (t0 > enter) {
                    enter = t0;
                    axis = i;
                    side = s;
                }
                leave = std::min(leave, t1);
                if (enter > leave) return false;
            }
            if (axis < 0) return false;  // the ray starts inside: not a surface under the wheel
            btVector3 local(0, 0, 0);
            local[axis] = side;
            t = enter;
            normal = frame.getBasis() * local;
            return true;
        }
        if (shape->getShapeType() == STATIC_PLANE_PROXYTYPE) {
            const auto* plane = static_cast<const btStaticPlaneShape*>(shape);
            const btVector3 n = frame.getBasis() * plane->getPlaneNormal();
            const btScalar c = plane->getPlaneConstant() + n.dot(frame.getOrigin());
            const btScalar da = n.dot(from) - c, db = n.dot(to) - c;
            if (da < 0 || db > 0 || da == db) return false;
            t = da / (da - db);
            normal = n;
            return true;
        }
        btCollisionWorld::ClosestRayResultCallback closest(from, to);
        btTransform rayFrom(btMatrix3x3::getIdentity(), from), rayTo(btMatrix3x3::getIdentity(), to);
        btCollisionWorld::rayTestSingle(rayFrom, rayTo, const_cast<btCollisionObject*>(&o), shape, frame, closest);
        if (!closest.hasHit()) return false;
        t = closest.m_closestHitFraction;
        normal = closest.m_hitNormalWorld.normalized();
        return true;
    }

    const std::vector<const btCollisionObject*>& solids_;
    const btCollisionObject& chassis_;
    const std::uint64_t& tick_;
    const std::uint64_t& scenery_;
    const btRaycastVehicle* vehicle_ = nullptr;
    bool gathered_ = false;
    std::uint64_t gatheredTick_ = 0;
    btVector3 gatheredLow_, gatheredHigh_;
    std::vector<Near> near_;  // the first used_ are this sub-step's
    std::size_t used_ = 0;
    std::vector<std::unique_ptr<Gathered>> kept_;   // the scenery's, kept from sub-step to sub-step
    std::vector<std::unique_ptr<Gathered>> other_;  // other compounds', this sub-step's first others_
    std::size_t others_ = 0;
    std::vector<int> pieces_;
};

bool solidScenery(const MeshRenderer& mesh) {
    if (mesh.mesh != "plane" && mesh.mesh != "box" && mesh.mesh != "cylinder") return false;
    for (const SceneObject* p = &mesh.object(); p; p = p->parent())
        if (p->get<RigidBody>() || p->get<VehicleController>() || p->get<PathFollower>() || p->get<RouteMover>() ||
            p->get<TriggerVolume>())
            return false;
    return true;
}

struct Van {
    VehicleController* controller = nullptr;
    RigidBody* state = nullptr;
    std::unique_ptr<btBoxShape> box;
    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    Vec3 writtenPosition{};  // the pose of the last step, as written to the object
    Quat writtenRotation{};
    Vec3 previousPosition{};  // the pose of the step before
    Quat previousRotation{};
    bool between = false;  // shown between the two, at shownPosition/Rotation
    Vec3 shownPosition{};
    Quat shownRotation{};
};

// A kinematic RigidBody without a controller (a car on its route, a parked
// car): solid with the boxes and cylinders it carries, moved by the game
// (its route follower) each step, and pushed by nothing. Bullet takes the
// move between two steps as its speed, so a van that runs into it bounces
// off a moving car as off a standing one.
struct Kinematic {
    RigidBody* state = nullptr;
    std::vector<std::unique_ptr<btCollisionShape>> pieces;
    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<btRigidBody> body;  // once its pieces are known
    bool looked = false;                // its pieces were looked for
    bool asleep = false;                // far from every van: out of Bullet's step (below)
};
// A kinematic body only ever meets the vans. One farther than this from
// every van (from where it is and from where Bullet's broadphase last saw
// it) is left asleep: Bullet neither refreshes its bounds nor works out its
// speed at each sub-step, and the game still moves it. Woken as soon as a van
// comes nearer, it takes the step before's place as where it comes from, so
// Bullet gives it the speed it would have had awake. Vans and cars move well
// under a metre a step, so nothing can close this gap within one.
constexpr btScalar kKinematicWake = 10.0f;
// A kinematic body that moved further than this in one step was placed (a
// car come round again below the road), not driven: it lands there at rest.
constexpr float kKinematicJump = 5.0f;

struct Static {
    std::unique_ptr<btCollisionShape> shape;
    btTransform frame;
    bool road = false;  // a piece the wheels ride on (RoadFilter)
};

// The road's pieces: the flat, thin, level boxes and planes a van's wheels
// ride on (roads, pavements, kerbs). The van's body rides well above them on
// its springs, so it is not tested against them (Bullet's compound against
// compound tests were a tenth of the campaign); its wheels' rays still are.
// Everything else solid (walls, houses, trunks, posts, a tunnel, thick
// slabs) still stops the body.
constexpr int kRoadFilter = 64;  // past Bullet's own filter bits
// The scenery's trees are split top-down until a few pieces are left in a
// branch (Bullet's own default pairs up the last 128 by trying every pair,
// which took a twentieth of the campaign in its rebuilds).
constexpr int kTreeSplitDownTo = 8;
constexpr float kRoadPieceHeight = 0.35f;  // below the body's clearance over its wheels' contact
constexpr float kRoadPieceTiltCos = 0.94f;  // about 20 degrees

struct Volume {
    TriggerVolume* volume = nullptr;
    std::unique_ptr<btBoxShape> shape;
    std::unique_ptr<btPairCachingGhostObject> ghost;
    btTransform placed;  // where the ghost was last put
    // Where its object stood when last looked at: while it stands there the
    // ghost stays where it is.
    bool seen = false;
    Vec3 seenPosition{};
    Quat seenRotation{};
};

// Whether the van's body touches the volume: Bullet's own box-box test of
// the volume's box and the body's, behind the same two bounds tests that its
// contact query of the ghost and the body runs (the body's tree in its own
// frame, then the boxes' bounds in the world), without making and freeing a
// collision algorithm with its manifold for every pair every step.
bool touches(const btCollisionObject& ghost, const btBoxShape& volume, const btRigidBody& body,
             const btCompoundShape& shape, const btBoxShape& box) {
    const btTransform& ghostFrame = ghost.getWorldTransform();
    const btTransform& bodyFrame = body.getWorldTransform();
    if (const btDbvt* tree = shape.getDynamicAabbTree(); tree && tree->m_root) {
        btVector3 low, high;
        volume.getAabb(bodyFrame.inverse() * ghostFrame, low, high);
        if (!Intersect(tree->m_root->volume, btDbvtVolume::FromMM(low, high))) return false;
    }
    const btTransform boxFrame = bodyFrame * shape.getChildTransform(0);
    btVector3 boxLow, boxHigh, volumeLow, volumeHigh;
    box.getAabb(boxFrame, boxLow, boxHigh);
    volume.getAabb(ghostFrame, volumeLow, volumeHigh);
    if (!TestAabbAgainstAabb2(boxLow, boxHigh, volumeLow, volumeHigh)) return false;
    struct Touch : btDiscreteCollisionDetectorInterface::Result {
        bool touching = false;
        void setShapeIdentifiersA(int, int) override {}
        void setShapeIdentifiersB(int, int) override {}
        void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
            if (depth <= 0) touching = true;
        }
    } touch;
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = ghostFrame;
    input.m_transformB = boxFrame;
    btBoxBoxDetector(&volume, &box).getClosestPoints(input, touch, nullptr);
    return touch.touching;
}

// Bullet's default pools hold 4,096 contact manifolds and 4,096 collision
// algorithms, several megabytes zeroed page by page each time a world is
// made (at start and at every scene change): most of a headless boot. A few
// vans touch far fewer; past the pool Bullet takes its blocks from the heap.
// Even 256 manifolds (near a kilobyte each) were a fifth of a megabyte
// touched page by page at each scene change; 32 keep the pool's use.
btDefaultCollisionConstructionInfo smallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 32;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 32;
    return info;
}

// A trigger volume's ghost pushes nothing, and whether a van touches it is
// tested on its own after the step: the step itself computes no contacts
// for it (Bullet would, each sub-step, only for the solver to leave them).
// The ghost still learns its overlapping vans from the broadphase, and
// the touch test after the step (touches(), above) runs Bullet's box-box
// test on each of them.
//
// The solid scenery is one body whose bounds span the level, so each van's
// body is paired with it at every sub-step, and Bullet's compound against
// compound test searches both trees to find, nearly always, no piece near
// the body. A van whose body is nowhere near any piece (its bounds with room
// around meet no piece's bounds, a wider test than Bullet's) is left out of
// that test, as long as it was also nowhere near at the sub-step before:
// then Bullet holds nothing for the pair (it drops a piece's contacts in the
// first test after the piece is left behind), and the test would find
// nothing and change nothing. The same holds for the ground, which spans
// everything: a van's body well above it is not tested against it.
class Dispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool stepping = false;
    const btCollisionObject* solid = nullptr;   // the solid scenery's body
    const btCollisionObject* ground = nullptr;  // the ground: the plane y = 0
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (stepping && (!a->hasContactResponse() || !b->hasContactResponse())) return false;
        if (stepping && ((solid && (a == solid || b == solid)) || (ground && (a == ground || b == ground)))) {
            const btCollisionObject* other = (a == solid || a == ground) ? a : b;
            const btCollisionObject& body = other == a ? *b : *a;
            // Asked again within one pass (Bullet asks when it makes the
            // pair's algorithms), the pair gets the pass's first answer.
            Near& n = nearOf(body, other);
            if (n.pass != pass_) {
                n.pass = pass_;
                const bool near = other == solid ? nearAnyPiece(body) : nearGround(body);
                n.apart = !near && !n.was;
                n.was = near;
            }
            if (n.apart) return false;
        }
        return btCollisionDispatcher::needsCollision(a, b);
    }
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override {
        ++pass_;
        btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
    }
    // A new scenery: nothing is held for its pairs yet.
    void sceneryChanged(const btCollisionObject* body) {
        solid = body;
        std::erase_if(near_, [&](const Near& n) { return n.other != ground; });
    }
    // A body leaves the world: what was kept of its pairs goes with it.
    void bodyGone(const btCollisionObject* body) {
        std::erase_if(near_, [&](const Near& n) { return n.body == body; });
    }

private:
    static constexpr btScalar kRoom = 0.5f;
    // The van's body rides some 30 cm over the ground on its springs; Bullet
    // makes a contact within a few centimetres (its contact threshold, and
    // the box tilted a little to find more corners).
    static constexpr btScalar kGroundRoom = 0.2f;

    struct Near {
        const btCollisionObject* body;
        const btCollisionObject* other;
        std::uint64_t pass = 0;
        bool was = false;    // near at the pass before
        bool apart = false;  // this pass's answer: left out
    };
    Near& nearOf(const btCollisionObject& body, const btCollisionObject* other) {
        for (Near& n : near_)
            if (n.body == &body && n.other == other) return n;
        return near_.emplace_back(Near{&body, other});
    }

    bool nearAnyPiece(const btCollisionObject& body) const {
        const auto* compound = static_cast<const btCompoundShape*>(solid->getCollisionShape());
        const btDbvt* tree = compound->getDynamicAabbTree();
        if (!tree || !tree->m_root) return true;  // no tree to ask: let Bullet look
        btVector3 low, high;
        body.getCollisionShape()->getAabb(solid->getWorldTransform().inverse() * body.getWorldTransform(), low, high);
        const btVector3 room(kRoom, kRoom, kRoom);
        return meets(tree->m_root, btDbvtVolume::FromMM(low - room, high + room));
    }
    static bool meets(const btDbvtNode* node, const btDbvtVolume& box) {
        if (!Intersect(node->volume, box)) return false;
        if (node->isleaf()) return true;
        return meets(node->childs[0], box) || meets(node->childs[1], box);
    }
    static bool nearGround(const btCollisionObject& body) {
        btVector3 low, high;
        body.getCollisionShape()->getAabb(body.getWorldTransform(), low, high);
        return low.y() <= kGroundRoom;
    }

    std::uint64_t pass_ = 0;
    std::vector<Near> near_;  // by a van's body and the ground or the scenery
};

// Bullet times each part of its step into a tree of named zones, read by
// nobody here: a twentieth of the campaign's time. The zones do nothing.
void noZone(const char*) {}
void noZoneLeft() {}

}  // namespace

struct BulletPhysics::World {
    btDefaultCollisionConfiguration configuration{smallPools()};
    Dispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostPairs;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
    std::unique_ptr<btRigidBody> ground;

    // In the order they were activated, so a run builds the same world.
    std::vector<std::unique_ptr<Van>> vans;
    std::vector<std::unique_ptr<Static>> statics;
    std::vector<std::unique_ptr<Volume>> volumes;
    std::vector<std::unique_ptr<Kinematic>> kinematics;
    std::unordered_map<const Component*, Kinematic*> kinematicOf;
    std::unordered_map<const Component*, Van*> vanOf;
    std::unordered_map<const Component*, Static*> staticOf;
    std::unordered_map<const Component*, Volume*> volumeOf;
    std::unordered_map<const SceneObject*, Van*> vanAt;
    std::unordered_map<const btCollisionObject*, Van*> vanOfBody;
    // The solid scenery as two static bodies, the road's pieces and the
    // rest: Bullet visits every object of its world several times a
    // sub-step, and a level holds hundreds of pieces. Rebuilt before the next
    // step when a piece comes or goes.
    // Each piece's place in the world is kept with its compound for the
    // wheels' rays (the body's user pointer); a rebuild makes the body, the
    // compound and the places anew.
    struct Scenery {
        std::unique_ptr<btCompoundShape> shape;
        std::unique_ptr<btRigidBody> body;
        WheelRays::Places places;
    };
    Scenery road, solid;
    bool sceneryChanged = false;
    std::uint64_t ticks = 0;  // Bullet's sub-steps, counted as each begins
    std::uint64_t sceneryVersion = 0;  // one more at each drop and rebuild
    // Every body a wheel's ray can hit: the ground, the scenery, the vans and
    // the kinematic bodies (not the volumes' ghosts); made anew whenever one
    // comes or goes.
    std::vector<const btCollisionObject*> solids;
    // This step's bounds of each van with the room that wakes a kinematic body.
    std::vector<std::pair<btVector3, btVector3>> vanReach;

    void listSolids() {
        solids.clear();
        solids.push_back(ground.get());
        for (Scenery* part : {&road, &solid})
            if (part->body) solids.push_back(part->body.get());
        for (const auto& k : kinematics)
            if (k->body) solids.push_back(k->body.get());
        for (const auto& van : vans) solids.push_back(van->body.get());
    }

    World() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Only moving bodies get their bounds refreshed each sub-step: the
        // scenery and the ghosts sleep, and a ghost that moves is refreshed
        // when it is put in its new place. A level holds thousands of static
        // pieces, and refreshing them all was most of a headless frame.
        world.setForceUpdateAllAabbs(false);
        world.setInternalTickCallback([](btDynamicsWorld* w, btScalar) { ++static_cast<World*>(w->getWorldUserInfo())->ticks; },
                                      this, true);
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &groundShape);
        ground = std::make_unique<btRigidBody>(info);
        ground->setFriction(1.0f);
        world.addRigidBody(ground.get());
        dispatcher.ground = ground.get();
        listSolids();
    }
    ~World() {
        while (!vans.empty()) removeVan(*vans.back());
        for (auto& k : kinematics)
            if (k->body) world.removeRigidBody(k->body.get());
        for (Scenery* part : {&road, &solid})
            if (part->body) world.removeRigidBody(part->body.get());
        for (auto& v : volumes) world.removeCollisionObject(v->ghost.get());
        world.removeRigidBody(ground.get());
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void addVan(VehicleController& controller, RigidBody& state) {
        auto van = std::make_unique<Van>();
        van->controller = &controller;
        van->state = &state;
        // The chassis box sits above the body's origin, so the centre of mass
        // is low, near the axles, and the van does not roll over in turns.
        van->box = std::make_unique<btBoxShape>(btVector3(1.0f, 0.6f, 2.4f));
        van->shape = std::make_unique<btCompoundShape>();
        van->shape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.0f, 0)), van->box.get());
        const float mass = state.mass >= 100 ? state.mass : kDefaultMass;
        btVector3 inertia(0, 0, 0);
        van->box->calculateLocalInertia(mass, inertia);
        SceneObject& o = controller.object();
        van->motion = std::make_unique<btDefaultMotionState>(transformOf(o));
        btRigidBody::btRigidBodyConstructionInfo info(mass, van->motion.get(), van->shape.get(), inertia);
        van->body = std::make_unique<btRigidBody>(info);
        van->body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(van->body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter & ~kRoadFilter);

        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = 30.0f;
        tuning.m_suspensionCompression = 4.4f;
        tuning.m_suspensionDamping = 4.3f;
        tuning.m_frictionSlip = 2.5f;
        tuning.m_maxSuspensionForce = 60000.0f;
        constexpr float radius = 0.4f, rest = 0.35f;
        auto rays = std::make_unique<WheelRays>(solids, *van->body, ticks, sceneryVersion);
        van->vehicle = std::make_unique<btRaycastVehicle>(tuning, van->body.get(), rays.get());
        rays->setVehicle(van->vehicle.get());
        van->raycaster = std::move(rays);
        van->vehicle->setCoordinateSystem(0, 1, 2);
        const btVector3 down(0, -1, 0), axle(-1, 0, 0);
        for (int i = 0; i < 4; ++i) {
            const btVector3 at((i % 2 == 0) ? 0.85f : -0.85f, 0.75f, i < 2 ? 1.6f : -1.6f);
            btWheelInfo& wheel = van->vehicle->addWheel(at, down, axle, rest, radius, tuning, i < 2);
            wheel.m_rollInfluence = 0.1f;
        }
        world.addAction(van->vehicle.get());
        van->writtenPosition = van->previousPosition = o.position();
        van->writtenRotation = van->previousRotation = o.rotation();
        vanOf[&controller] = van.get();
        vanAt[&o] = van.get();
        vanOfBody[van->body.get()] = van.get();
        vans.push_back(std::move(van));
        listSolids();
    }

    void removeVan(Van& van) {
        world.removeAction(van.vehicle.get());
        world.removeRigidBody(van.body.get());
        vanOf.erase(van.controller);
        vanAt.erase(&van.controller->object());
        vanOfBody.erase(van.body.get());
        dispatcher.bodyGone(van.body.get());
        std::erase_if(vans, [&](const std::unique_ptr<Van>& v) { return v.get() == &van; });
        listSolids();
    }

    // The game moved the van (a stop, a start point): take it there at rest.
    static void place(Van& van) {
        SceneObject& o = van.controller->object();
        const btTransform t = transformOf(o);
        van.body->setWorldTransform(t);
        van.body->setInterpolationWorldTransform(t);
        van.motion->setWorldTransform(t);
        van.body->setLinearVelocity(btVector3(0, 0, 0));
        van.body->setAngularVelocity(btVector3(0, 0, 0));
        van.body->setInterpolationLinearVelocity(btVector3(0, 0, 0));
        van.body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
        van.body->clearForces();
        van.vehicle->resetSuspension();
        for (int i = 0; i < van.vehicle->getNumWheels(); ++i) van.vehicle->updateWheelTransform(i, true);
        van.writtenPosition = van.previousPosition = o.position();
        van.writtenRotation = van.previousRotation = o.rotation();
    }

    static void drive(Van& van) {
        VehicleController& c = *van.controller;
        // The engine starts itself when the driver gives it throttle; the
        // game switches it off at stops, in water and in cutscenes.
        if (!c.engineRunning && c.throttle != 0) c.startEngine();
        btRigidBody& body = *van.body;
        const RigidBody& state = *van.state;
        body.setDamping(dampingFor(state.drag), dampingFor(std::max(state.angularDrag, state.drag)));

        const float speed = van.vehicle->getCurrentSpeedKmHour();
        const float throttle = std::clamp(c.engineRunning ? c.throttle : 0.0f, -1.0f, 1.0f);
        float force = throttle * std::max(0.0f, c.engineTorque) * kForcePerTorque;
        float brake = std::clamp(c.brake, 0.0f, 1.0f) * kMaxBrakeForce;
        // Reverse pressed while rolling forward (or the throttle while rolling
        // back) brakes first, as a driver expects.
        if ((throttle < 0 && speed > 1.0f) || (throttle > 0 && speed < -1.0f)) {
            brake = std::max(brake, std::abs(throttle) * kMaxBrakeForce);
            force = 0;
        }
        const float top = std::max(0.0f, c.maxSpeed);
        if (force > 0 && speed >= top) force = 0;
        if (force < 0 && speed <= -kReverseTopKmh) force = 0;
        // Over the top speed (a slower zone entered): brake down to it.
        if (speed > top * 1.02f) brake = std::max(brake, 0.5f * kMaxBrakeForce);
        if (force == 0 && brake == 0 && (!c.engineRunning || throttle == 0)) brake = kParkingBrakeForce;
        if (brake > 0) force = 0;  // the vehicle ignores its brakes under drive
        const float steer = std::clamp(c.steering, -1.0f, 1.0f) * kMaxSteerRadians;
        for (int i = 0; i < 4; ++i) {
            van.vehicle->applyEngineForce(i >= 2 ? force * 0.5f : 0.0f, i);
            van.vehicle->setBrake(brake * 0.25f, i);
            van.vehicle->setSteeringValue(i < 2 ? steer : 0.0f, i);
        }
    }

    void addStatic(const MeshRenderer& mesh) {
        const SceneObject& o = mesh.object();
        if (!solidScenery(mesh)) return;
        const bool plane = mesh.mesh == "plane";
        auto s = std::make_unique<Static>();
        const float halfY = plane ? 0.01f : std::max(0.01f, std::abs(mesh.size.y) * 0.5f);
        const btVector3 half(std::max(0.01f, std::abs(mesh.size.x) * 0.5f), halfY,
                             std::max(0.01f, std::abs(mesh.size.z) * 0.5f));
        if (mesh.mesh == "cylinder")
            s->shape = std::make_unique<btCylinderShape>(half);
        else
            s->shape = std::make_unique<btBoxShape>(half);
        btTransform t = transformOf(o);
        if (plane) t.setOrigin(t.getOrigin() - btVector3(0, halfY, 0));
        s->frame = t;
        s->road = mesh.mesh != "cylinder" && 2 * halfY <= kRoadPieceHeight &&
                  std::abs(t.getBasis().getColumn(1).y()) >= kRoadPieceTiltCos;
        staticOf[&mesh] = s.get();
        sceneryChanged = true;
        statics.push_back(std::move(s));
    }

    void addKinematic(RigidBody& state) {
        auto k = std::make_unique<Kinematic>();
        k->state = &state;
        kinematicOf[&state] = k.get();
        kinematics.push_back(std::move(k));
    }

    // The boxes and cylinders below the body's object, in the body's frame;
    // what hangs under another mover, body or volume below it is not its own.
    static void collectPieces(const SceneObject& root, const SceneObject& o, const btTransform& toLocal, Kinematic& k,
                              btCompoundShape& shape) {
        if (&o != &root && (o.get<RigidBody>() || o.get<VehicleController>() || o.get<PathFollower>() ||
                            o.get<RouteMover>() || o.get<TriggerVolume>()))
            return;
        if (const MeshRenderer* mesh = o.get<MeshRenderer>(); mesh && (mesh->mesh == "box" || mesh->mesh == "cylinder")) {
            const btVector3 half(std::max(0.01f, std::abs(mesh->size.x) * 0.5f), std::max(0.01f, std::abs(mesh->size.y) * 0.5f),
                                 std::max(0.01f, std::abs(mesh->size.z) * 0.5f));
            std::unique_ptr<btCollisionShape> piece;
            if (mesh->mesh == "cylinder")
                piece = std::make_unique<btCylinderShape>(half);
            else
                piece = std::make_unique<btBoxShape>(half);
            shape.addChildShape(toLocal * transformOf(o), piece.get());
            k.pieces.push_back(std::move(piece));
        }
        for (std::size_t i = 0; i < o.childCount(); ++i) collectPieces(root, *o.child(i), toLocal, k, shape);
    }

    void buildKinematic(Kinematic& k) {
        k.looked = true;
        const SceneObject& o = k.state->object();
        const btTransform frame = transformOf(o);
        auto shape = std::make_unique<btCompoundShape>();
        collectPieces(o, o, frame.inverse(), k, *shape);
        if (shape->getNumChildShapes() == 0) return;
        k.shape = std::move(shape);
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, k.shape.get());
        info.m_startWorldTransform = frame;
        k.body = std::make_unique<btRigidBody>(info);
        k.body->setCollisionFlags(k.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        k.body->setActivationState(DISABLE_DEACTIVATION);
        k.body->setFriction(1.0f);
        k.body->setInterpolationWorldTransform(frame);
        // Only the vans meet it: not the scenery, not the ground, not other
        // kinematic bodies, not the volumes' ghosts.
        world.addRigidBody(k.body.get(), btBroadphaseProxy::KinematicFilter,
                           btBroadphaseProxy::AllFilter & ~(btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter |
                                                            btBroadphaseProxy::SensorTrigger | kRoadFilter));
        listSolids();
    }

    // Where the game put it since the last step.
    static void moveKinematic(Kinematic& k, const btTransform& t) {
        btRigidBody& body = *k.body;
        if ((t.getOrigin() - body.getWorldTransform().getOrigin()).length() > kKinematicJump)
            body.setInterpolationWorldTransform(t);
        body.setWorldTransform(t);
    }

    void addVolume(TriggerVolume& volume) {
        auto v = std::make_unique<Volume>();
        v->volume = &volume;
        const Vec3 half = volume.size * 0.5f;
        v->shape = std::make_unique<btBoxShape>(btVector3(std::abs(half.x), std::abs(half.y), std::abs(half.z)));
        v->ghost = std::make_unique<btPairCachingGhostObject>();
        v->ghost->setCollisionShape(v->shape.get());
        v->ghost->setCollisionFlags(v->ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        v->placed = transformOf(volume.object());
        v->ghost->setWorldTransform(v->placed);
        world.addCollisionObject(v->ghost.get(), btBroadphaseProxy::SensorTrigger,
                                 btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger &
                                     ~btBroadphaseProxy::StaticFilter);
        v->ghost->setActivationState(ISLAND_SLEEPING);
        volumeOf[&volume] = v.get();
        volumes.push_back(std::move(v));
    }

    // Out of the world at once when a piece goes, so no body holds a piece
    // that is gone; back at the next step.
    void dropScenery() {
        sceneryChanged = true;
        ++sceneryVersion;
        dispatcher.sceneryChanged(nullptr);
        for (Scenery* part : {&road, &solid}) {
            if (part->body) world.removeRigidBody(part->body.get());
            part->body.reset();
            part->shape.reset();
            part->places.clear();
        }
        listSolids();
    }

    void rebuildScenery() {
        dropScenery();
        sceneryChanged = false;
        ++sceneryVersion;
        for (Scenery* part : {&road, &solid}) {
            const bool isRoad = part == &road;
            const auto count = std::count_if(statics.begin(), statics.end(),
                                             [&](const std::unique_ptr<Static>& p) { return p->road == isRoad; });
            if (count == 0) continue;
            part->shape = std::make_unique<btCompoundShape>(true, static_cast<int>(count));
            for (const auto& piece : statics)
                if (piece->road == isRoad) part->shape->addChildShape(piece->frame, piece->shape.get());
            // Pieces added one by one leave a lopsided tree; the wheels' rays
            // and the chassis search it every sub-step.
            if (btDbvt* tree = part->shape->getDynamicAabbTree()) tree->optimizeTopDown(kTreeSplitDownTo);
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, part->shape.get());
            part->body = std::make_unique<btRigidBody>(info);
            part->body->setFriction(1.0f);
            const btTransform& frame = part->body->getWorldTransform();
            for (int i = 0; i < part->shape->getNumChildShapes(); ++i)
                part->places.push_back(frame * part->shape->getChildTransform(i));
            part->body->setUserPointer(&part->places);
            if (isRoad) {
                world.addRigidBody(part->body.get(), kRoadFilter,
                                   btBroadphaseProxy::AllFilter & ~(btBroadphaseProxy::StaticFilter |
                                                                    btBroadphaseProxy::SensorTrigger | kRoadFilter));
            } else {
                world.addRigidBody(part->body.get());
                dispatcher.sceneryChanged(part->body.get());
            }
        }
        listSolids();
    }

    template <class T, class Map>
    void remove(std::vector<std::unique_ptr<T>>& list, Map& map, const Component& c, auto&& detach) {
        auto it = map.find(&c);
        if (it == map.end()) return;
        T* item = it->second;
        detach(*item);
        map.erase(it);
        std::erase_if(list, [&](const std::unique_ptr<T>& p) { return p.get() == item; });
    }
};

BulletPhysics::BulletPhysics(Engine& engine) : BulletPhysics(engine, Unjoined{}) {
    joined_ = true;
    engine_.addBackend(*this);
}

BulletPhysics::BulletPhysics(Engine& engine, Unjoined) : engine_(engine), joined_(false), world_(std::make_unique<World>()) {
    btSetCustomEnterProfileZoneFunc(noZone);
    btSetCustomLeaveProfileZoneFunc(noZoneLeft);
}

BulletPhysics::~BulletPhysics() {
    if (joined_) engine_.removeBackend(*this);
}

void BulletPhysics::onComponentActivated(Component& component) {
    // A van takes part once both its controller and its body do, in either order.
    VehicleController* van = dynamic_cast<VehicleController*>(&component);
    if (!van && dynamic_cast<RigidBody*>(&component)) van = component.object().get<VehicleController>();
    if (van) {
        RigidBody* body = van->body();
        if (body && van->enabled() && body->enabled() && !world_->vanOf.contains(van)) world_->addVan(*van, *body);
    } else if (auto* body = dynamic_cast<RigidBody*>(&component); body && body->kinematic) {
        if (!world_->kinematicOf.contains(body)) world_->addKinematic(*body);
    } else if (auto* mesh = dynamic_cast<MeshRenderer*>(&component)) {
        if (!world_->staticOf.contains(mesh)) world_->addStatic(*mesh);
    } else if (auto* volume = dynamic_cast<TriggerVolume*>(&component)) {
        if (!world_->volumeOf.contains(volume)) world_->addVolume(*volume);
    }
}

void BulletPhysics::onComponentDeactivated(Component& component) {
    World& w = *world_;
    const Component* vanKey = &component;
    if (dynamic_cast<RigidBody*>(&component)) vanKey = component.object().get<VehicleController>();
    if (auto it = w.vanOf.find(vanKey); it != w.vanOf.end()) w.removeVan(*it->second);
    w.remove(w.statics, w.staticOf, component, [&](Static&) { w.dropScenery(); });
    w.remove(w.volumes, w.volumeOf, component, [&](Volume& v) { w.world.removeCollisionObject(v.ghost.get()); });
    bool solidGone = false;
    w.remove(w.kinematics, w.kinematicOf, component, [&](Kinematic& k) {
        if (k.body) w.world.removeRigidBody(k.body.get());
        solidGone = k.body != nullptr;
    });
    if (solidGone) w.listSolids();
}

void BulletPhysics::onComponentDestroyed(Component& component) { onComponentDeactivated(component); }

void BulletPhysics::onSceneUnloaded(Scene&) {
    // A world reused from scene to scene gives other results: start afresh.
    World& w = *world_;
    if (w.vans.empty() && w.statics.empty() && w.volumes.empty() && w.kinematics.empty()) world_ = std::make_unique<World>();
}

void BulletPhysics::fixedStep(Scene& scene, double stepSeconds) {
    World& w = *world_;
    for (auto& van : w.vans) {
        SceneObject& o = van->controller->object();
        // Shown between two steps and not moved by the game since: back to
        // the pose of the last step.
        if (van->between && o.position() == van->shownPosition && o.rotation() == van->shownRotation) {
            o.setPosition(van->writtenPosition);
            o.setRotation(van->writtenRotation);
        }
        van->between = false;
        const Quat r = o.rotation();
        const Quat q = van->writtenRotation;
        const float turn = std::abs(r.w * q.w + r.x * q.x + r.y * q.y + r.z * q.z);
        if ((o.position() - van->writtenPosition).length() > 1e-4f || turn < 0.999999f) World::place(*van);
        World::drive(*van);
    }
    for (auto& v : w.volumes) {
        const SceneObject& o = v->volume->object();
        const Vec3 at = o.position();
        const Quat turn = o.rotation();
        if (v->seen && at == v->seenPosition && turn == v->seenRotation) continue;
        v->seen = true;
        v->seenPosition = at;
        v->seenRotation = turn;
        const btTransform t(toBt(turn), toBt(at));
        if (t == v->placed) continue;
        v->placed = t;
        v->ghost->setWorldTransform(t);
        w.world.updateSingleAabb(v->ghost.get());
    }

    // The vans' bounds, with room, against which the kinematic bodies are
    // found far or near.
    w.vanReach.clear();
    for (auto& van : w.vans) {
        btVector3 low, high;
        van->body->getCollisionShape()->getAabb(van->body->getWorldTransform(), low, high);
        const btVector3 room(kKinematicWake, kKinematicWake, kKinematicWake);
        w.vanReach.push_back({low - room, high + room});
    }
    for (auto& k : w.kinematics) {
        if (!k->looked) w.buildKinematic(*k);
        if (!k->body) continue;
        const btTransform t = transformOf(k->state->object());
        btRigidBody& body = *k->body;
        btVector3 low, high;
        k->shape->getAabb(t, low, high);
        const btBroadphaseProxy* proxy = body.getBroadphaseHandle();
        bool near = false;
        for (const auto& [reachLow, reachHigh] : w.vanReach)
            if (TestAabbAgainstAabb2(low, high, reachLow, reachHigh) ||
                (proxy && TestAabbAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, reachLow, reachHigh)))
                near = true;
        if (near && k->asleep) {
            k->asleep = false;
            body.forceActivationState(DISABLE_DEACTIVATION);
            body.setInterpolationWorldTransform(body.getWorldTransform());
        } else if (!near && !k->asleep) {
            k->asleep = true;
            body.forceActivationState(ISLAND_SLEEPING);
        }
        World::moveKinematic(*k, t);
    }
    if (w.sceneryChanged) w.rebuildScenery();

    // A world of scenery alone (the boot's and the menu's) is not stepped:
    // nothing in it moves or meets anything, and the step would only walk
    // its lists. A scene's world that ends so is made afresh for the next.
    const auto dt = static_cast<btScalar>(stepSeconds);
    if (!w.vans.empty() || !w.volumes.empty() || !w.kinematics.empty()) {
        w.dispatcher.stepping = true;
        w.world.stepSimulation(dt, kSubSteps, dt / kSubSteps);
        w.dispatcher.stepping = false;
    }

    for (auto& van : w.vans) {
        const btTransform& t = van->body->getWorldTransform();
        SceneObject& o = van->controller->object();
        o.setPosition(fromBt(t.getOrigin()));
        o.setRotation(fromBt(t.getRotation()));
        van->previousPosition = van->writtenPosition;
        van->previousRotation = van->writtenRotation;
        van->writtenPosition = o.position();
        van->writtenRotation = o.rotation();
        van->state->velocity = fromBt(van->body->getLinearVelocity());
    }

    // The step's overlaps that physics knows: each van by its chassis
    // against each ghost. The engine's box test does every other pair (a
    // walking passenger) after the step.
    TriggerStep& triggers = scene.triggers();
    for (const auto& van : w.vans) triggers.claim(van->controller->object());
    for (const auto& v : w.volumes) {
        TriggerVolume& volume = *v->volume;
        triggers.claim(volume);
        if (!volume.enabled() || !volume.object().activeInHierarchy()) continue;
        btPairCachingGhostObject& ghost = *v->ghost;
        for (int i = 0; i < ghost.getNumOverlappingObjects(); ++i) {
            auto van = w.vanOfBody.find(ghost.getOverlappingObject(i));
            if (van == w.vanOfBody.end()) continue;
            SceneObject& mover = van->second->controller->object();
            if (!mover.activeInHierarchy() || &mover == &volume.object()) continue;
            const Van& touched = *van->second;
            if (touches(ghost, *v->shape, *touched.body, *touched.shape, *touched.box))
                triggers.overlaps().push_back({&volume, &mover});
        }
    }
}

void BulletPhysics::afterFixedSteps(Scene&, double fraction) {
    // A van whose body interpolates is shown where it is between its last
    // two steps, so it glides at any frame rate; one that does not (while a
    // stop places it) shows the pose of its last step.
    const auto f = static_cast<btScalar>(std::clamp(fraction, 0.0, 1.0));
    for (auto& van : world_->vans) {
        if (van->state->interpolation == Interpolation::None) continue;
        SceneObject& o = van->controller->object();
        const bool atStep = o.position() == van->writtenPosition && o.rotation() == van->writtenRotation;
        const bool atShown = van->between && o.position() == van->shownPosition && o.rotation() == van->shownRotation;
        if (!atStep && !atShown) continue;  // moved by the game: the next step takes it from there
        const btVector3 p = toBt(van->previousPosition).lerp(toBt(van->writtenPosition), f);
        const btQuaternion q = toBt(van->previousRotation).slerp(toBt(van->writtenRotation), f);
        o.setPosition(fromBt(p));
        o.setRotation(fromBt(q));
        van->between = true;
        van->shownPosition = o.position();
        van->shownRotation = o.rotation();
    }
}

float BulletPhysics::speedKmh(const VehicleController& van) const {
    auto it = world_->vanOf.find(&van);
    return it == world_->vanOf.end() ? 0.0f : it->second->vehicle->getCurrentSpeedKmHour();
}

std::size_t BulletPhysics::vehicleCount() const { return world_->vans.size(); }
std::size_t BulletPhysics::volumeCount() const { return world_->volumes.size(); }
std::size_t BulletPhysics::kinematicCount() const {
    return static_cast<std::size_t>(std::count_if(world_->kinematics.begin(), world_->kinematics.end(),
                                                  [](const std::unique_ptr<Kinematic>& k) { return k->body != nullptr; }));
}

}  // namespace vanride
