#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "gameplay/GameplayFixture.h"
#include "levels/CarPlayer.h"
#include "levels/PassengerManager.h"
#include "platform/AudioSource.h"
#include "platform/ClipAnimation.h"
#include "platform/Describe.h"
#include "platform/PathFollower.h"
#include "platform/RouteMover.h"
#include "platform/TriggerVolume.h"

namespace vanride::test {

// The gameplay scene of GameplayTest with a CarPlayer on each of the four
// rigs. Every designer field of CarPlayer gets an object (or a cue, or a
// passenger group of two figures) named after the field, shared by the four
// scripts as in the game's scene; the panels CarPlayer shares with
// GameManager are GameManager's. Placement points lie far from everything,
// under a moved and turned parent.
class LevelTest : public GameplayTest {
protected:
    static constexpr std::size_t kPlacementPoints = 14;

    std::array<CarPlayer*, 4> scripts{};
    std::map<std::string, SceneObject*> objects;    // by CarPlayer field name
    std::map<std::string, AudioSource*> cues;       // by CarPlayer field name
    std::map<std::string, PassengerManager*> groups;
    std::vector<SceneObject*> points;
    CarPlayer* script = nullptr;  // on the running level's van
    SceneObject* van = nullptr;
    VehicleController* vehicle = nullptr;
    RigidBody* body = nullptr;
    double tEnter = 0;  // when the last enter() was delivered

    // Arms the level at `levelNo` with its van, then stands where the intro
    // would have ended: follow camera and controls shown, intro stopped.
    void startLevel(int levelNo, std::size_t points = kPlacementPoints) {
        build(levelNo);
        addScripts(points);
        w.frame();
        t0 = w.time();
        gm->stopAllSequences();
        gm->FollowCamera->setActive(true);
        gm->Controls->setActive(true);
        const int rig = rigOf(levelNo);
        van = rigs[rig];
        script = scripts[rig];
        vehicle = vans[rig];
        body = rigBodies[rig];
        ASSERT_TRUE(van->activeSelf());
    }
    static int rigOf(int levelNo) {
        constexpr int kRigByLevelNo[] = {1, 2, 0, 3, 1};
        return kRigByLevelNo[levelNo];
    }

    void addScripts(std::size_t pointCount) {
        SceneObject& placements = w.object("Placements");
        placements.setPosition({-400, 0, 900});
        placements.setRotation(Quat::euler(0, -30, 0));
        for (std::size_t i = 0; i < pointCount; ++i) {
            SceneObject& p = w.object("Point" + std::to_string(i), &placements);
            p.setLocalPosition({7.0f * static_cast<float>(i), 0.5f, 3.0f * static_cast<float>(i)});
            p.setLocalRotation(Quat::euler(0, 11.0f * static_cast<float>(i + 1), 0));
            points.push_back(&p);
        }
        std::vector<FieldSpec> fields;
        Describe<CarPlayer> d(fields, nullptr);
        CarPlayer::describe(d);
        SceneObject& level = w.object("LevelObjects");
        level.setPosition({0, -500, 0});
        for (int r = 0; r < 4; ++r) scripts[r] = &rigs[r]->add<CarPlayer>();
        for (const FieldSpec& f : fields) {
            if (f.array) continue;
            if (f.kind == FieldKind::Object) {
                SceneObject* o = sharedPanel(f.name);
                if (!o) {
                    o = &w.object(f.name, &level);
                    o->add<Animator>().setEnabled(false);
                    o->add<ClipAnimation>().setEnabled(false);
                    o->add<RouteMover>();
                }
                objects[f.name] = o;
                for (auto* s : scripts) *static_cast<SceneObject**>(f.member(s)) = o;
            } else if (f.kind == FieldKind::Component && *f.componentType == typeid(AudioSource)) {
                AudioSource* cue = f.name == "MainMenuMusic" ? gm->MainMenuMusic : &w.object(f.name, &level).add<AudioSource>();
                cues[f.name] = cue;
                for (auto* s : scripts) *static_cast<AudioSource**>(f.member(s)) = cue;
            } else if (f.kind == FieldKind::Component && *f.componentType == typeid(PassengerManager)) {
                SceneObject& g = w.object(f.name, &level);
                auto& group = g.add<PassengerManager>();
                for (int i = 0; i < 2; ++i) {
                    SceneObject& figure = w.object(f.name + "Figure" + std::to_string(i), &g);
                    figure.add<PathFollower>();
                    figure.add<Animator>();
                    group.passengers.push_back(&figure);
                }
                groups[f.name] = &group;
                for (auto* s : scripts) *static_cast<PassengerManager**>(f.member(s)) = &group;
            }
        }
        // Saved hidden by the designer: shown by the scripts.
        for (const char* name : {"LevelFailPanel", "TimelineL1P2", "TimelineL3P2", "TimelineL3P3", "TimelineL4P2",
                                 "TimelineL5P2", "BackdorTimeL", "CheckPointsL1", "CheckPointsL2", "CheckPointsL3",
                                 "CheckPointsL4", "CheckPointsL5", "ZooData", "DropPesenger", "DropPassengerL2",
                                 "DropPesengerL2P1", "DropPesengerL4", "DropPesengerL5", "ParkingpointL1P2",
                                 "ParkingpointL3P2", "PStand", "BusBike", "AnimalsL5", "SittingPesengerL3"})
            objects[name]->setActive(false);
        for (auto* s : scripts) {
            s->Lev1PlayerPos = points;
            s->MissionScore = gm->MissionScore;
        }
    }

    // The panels the level scripts share with GameManager.
    SceneObject* sharedPanel(const std::string& name) {
        if (name == "Controls") return gm->Controls;
        if (name == "BlackPanel") return gm->BlackPanel;
        if (name == "LoadingPanel") return gm->LoadingPanel;
        if (name == "CompletePanel") return gm->CompletePanel;
        return nullptr;
    }

    SceneObject& obj(const std::string& field) {
        auto it = objects.find(field);
        EXPECT_NE(it, objects.end()) << field;
        return *it->second;
    }
    AudioSource& cue(const std::string& field) {
        auto it = cues.find(field);
        EXPECT_NE(it, cues.end()) << field;
        return *it->second;
    }
    int plays(const std::string& field) { return cue(field).playCount(); }
    bool on(const std::string& field) { return obj(field).activeSelf(); }

    // A trigger volume with the tag, far from the others.
    SceneObject& volume(const std::string& tag, SceneObject* parent = nullptr) {
        SceneObject& v = w.object("Volume" + std::to_string(++volumes_) + tag, parent);
        v.setTag(tag);
        v.add<TriggerVolume>().size = {4, 4, 4};
        v.setPosition({50.0f * static_cast<float>(volumes_), 0, -300});
        return v;
    }
    // The van drives into a new volume with the tag.
    SceneObject& enter(const std::string& tag) {
        SceneObject& v = volume(tag);
        enter(v);
        return v;
    }
    void enter(SceneObject& v) {
        w.driveInto(*van, v);
        tEnter = w.time();
    }
    void leave(SceneObject& v) { w.driveOutOf(*van, v); }

    // Runs frames until `done` holds; the seconds since the last enter(), or
    // -1 after `limit` seconds.
    double secondsUntil(const std::function<bool()>& done, double limit) {
        while (!done()) {
            if (w.time() - tEnter > limit) return -1;
            w.frame();
        }
        return w.time() - tEnter;
    }
    void atAfterEnter(double seconds) { w.runUntil(tEnter + seconds); }

    // A wait chain of `due` seconds ends on the frame at or just after it.
    static void expectSeconds(double actual, double due) {
        EXPECT_GE(actual, due - 1e-6);
        EXPECT_LT(actual, due + 3 * kFrame) << "due " << due;
    }

private:
    int volumes_ = 0;
};

}  // namespace vanride::test
