// Saving the scene's world: the settings copies between scene and world,
// CScene::SaveCurrentWorld and the periodic time-stamped backup, which clears
// away what crashes left of earlier backups and tells once when backups fail.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/message_box.h"
#include "scene/scene.h"
#include "shell/log.h"
#include "world/world.h"
#include "world/world_file.h"
#include "world/worlds_folder.h"

namespace {

// Copies every scene option but the sun angles, which only the sun window
// and the world file touch.
template <class From, class To>
void CopyOptions(const From& from, To& to)
{
    to.showPlacementFrame = from.showPlacementFrame;
    to.sceneOptionB = from.sceneOptionB;
    to.physicsActive = from.physicsActive;
    to.sceneOptionD = from.sceneOptionD;
    to.sceneOptionE = from.sceneOptionE;
    to.sceneValueA = from.sceneValueA;
    to.previewScale = from.previewScale;
    to.moveFactor = from.moveFactor;
    to.turnFactor = from.turnFactor;
    to.fieldOfView = from.fieldOfView;
    to.nearPlane = from.nearPlane;
    to.farPlane = from.farPlane;
    to.smoothCamera = from.smoothCamera;
    to.cameraRampTime = from.cameraRampTime;
    to.impulseStrength = from.impulseStrength;
    to.sceneOptionF = from.sceneOptionF;
    to.sceneOptionG = from.sceneOptionG;
    to.sceneValueB = from.sceneValueB;
    to.sceneValueC = from.sceneValueC;
    to.physicsTimeScale = from.physicsTimeScale;
    to.physicsQuality = from.physicsQuality;
    to.sceneValueD = from.sceneValueD;
    to.mouseRotateStep = from.mouseRotateStep;
    to.physicsPaused = from.physicsPaused;
    to.flyCamera = from.flyCamera;
}

// The local time a backup's name carries: "12_31_2024_23_59_07".
constexpr char kStampFormat[] = "%m_%d_%Y_%H_%M_%S";
constexpr char kStampShape[] = "00_00_0000_00_00_00";  // 0 for a digit
constexpr size_t kStampLength = sizeof kStampShape - 1;

bool IsStamp(std::string_view text)
{
    if (text.size() != kStampLength) return false;
    for (size_t i = 0; i < kStampLength; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kStampShape[i] == '0' ? !digit : text[i] != kStampShape[i]) return false;
    }
    return true;
}

// How a backup of a world is named: the bare file name (backups always land
// in the backup folder) with the local time put before its first ".vsk", so
// "castle.vsk" becomes "castle12_31_2024_23_59_07.vsk"; a name without
// ".vsk" is used unchanged.
struct BackupNaming {
    std::string stem;  // the part before the stamp: the whole name when not stamped
    bool stamped = false;

    explicit BackupNaming(const std::string& worldName)
    {
        stem = worldName;
        const size_t slash = stem.rfind('/');
        if (slash != std::string::npos) stem.erase(0, slash + 1);
        if (stem.empty()) stem = "default.vsk";  // what saving the world itself would write
        const size_t extension = stem.find(".vsk");
        stamped = extension != std::string::npos;
        if (stamped) stem.erase(extension);
    }

    std::string NameNow() const
    {
        if (!stamped) return stem;
        char stamp[100] = {};
        std::tm local{};
        if (platform::GetLocalCalendarTime(local)) std::strftime(stamp, sizeof(stamp), kStampFormat, &local);
        return stem + stamp + ".vsk";
    }

    // True for the file a backup of this world leaves when it is cut off
    // before it is finished: this stem, a whole stamp, ".vsk", and the
    // writer's temporary ending, nothing more. Another world's (even one
    // whose name begins with this one's) and the user's own files differ.
    bool IsUnfinished(const std::string& file) const
    {
        const std::string ending = platform::TemporaryPathOf(".vsk");
        if (!stamped || file.size() != stem.size() + kStampLength + ending.size()) return false;
        const std::string_view name(file);
        return name.starts_with(stem) && name.ends_with(ending) && IsStamp(name.substr(stem.size(), kStampLength));
    }
};

// Each backup has a name of its own, so no later backup writes over what a
// crash left of an earlier one: left alone, such files would pile up until
// the disk is full. Removed before each backup of the same world.
void RemoveUnfinishedBackups(const std::string& folder, const BackupNaming& naming)
{
    std::vector<platform::DirectoryEntry> entries;
    if (!platform::ListDirectory(folder, entries)) return;
    for (const platform::DirectoryEntry& entry : entries) {
        if (entry.isDirectory || !naming.IsUnfinished(entry.name)) continue;
        const std::string path = platform::JoinPath(folder, entry.name);
        std::string why;
        if (platform::DeleteFile(path, &why))
            WriteLog("CScene::BackupWorld() removed the unfinished backup " + path);
        else
            WriteLog("Error: CScene::BackupWorld() cannot remove the unfinished backup " + path + ": " + why);
    }
}

}  // namespace

void CScene::CopySettingsFromWorld()
{
    if (!world) return;
    CopyOptions(*world, options);
    cameraBlock.matrix = world->cameraMatrix;
    cameraBlock.flag = world->cameraFlag;
    cameraBlock.extra = world->cameraExtra;
    cameraPosition = world->cameraPosition;
}

void CScene::CopySettingsToWorld()
{
    if (!world) return;
    CopyOptions(options, *world);
    world->cameraMatrix = cameraBlock.matrix;
    world->cameraFlag = cameraBlock.flag;
    world->cameraExtra = cameraBlock.extra;
    world->cameraPosition = cameraPosition;
}

int CScene::SaveCurrentWorld(const char* name)
{
    if (!world) return 0;
    CopySettingsToWorld();
    const char* target = name && *name              ? name
                         : !world->worldName.empty() ? world->worldName.c_str()
                                                     : "default.vsk";
    return world->SaveWorldFile(target);
}

void CScene::BackupWorld()
{
    const uint32_t now = frameClock;
    if (lastBackupTime == 0) {
        lastBackupTime = now;
        return;
    }
    if (static_cast<uint32_t>(now - lastBackupTime) <= kBackupInterval) return;
    // Nothing creates the backup folder: without it there are no backups.
    const std::string folder = platform::JoinPath(WorldsFolder(), "Backups");
    if (world && platform::DirectoryExists(folder)) {
        const BackupNaming naming(world->worldName);
        RemoveUnfinishedBackups(folder, naming);
        const std::string name = naming.NameNow();
        if (SaveCurrentWorld(platform::JoinPath(folder, name).c_str())) {
            backupFailureTold = false;
        } else if (!backupFailureTold) {
            // The user would count on a backup that is not there. Told once,
            // in the window (play goes on behind it), until one works again.
            backupFailureTold = true;
            const std::string& why = WorldFileProblem();
            platform::ShowNotice("The automatic backup " + name + " could not be saved in Worlds/Backups" +
                                     (why.empty() ? std::string(" (game.log tells why)") : ": " + why) +
                                     ". A backup is tried again every " + std::to_string(kBackupInterval / 60000) +
                                     " minutes; until one works, only saving the world keeps your changes.",
                                 "Vesk");
        }
    }
    lastBackupTime = now;
}
