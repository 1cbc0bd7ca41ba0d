// The DirectSound-shaped device over SDL audio.
//
// Index: helpers - observation registry - enumeration and creation -
// DirectSound8 - mixer - DirectSoundBuffer - DirectSound3DListener
#include "platform/sound/direct_sound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <new>

namespace platform {

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------
namespace {

// One sample frame of a format the mixer converts: PCM, 8 or 16 bits, mono or stereo.
bool IsMixableFormat(const WaveFormatEx& format)
{
    // blockAlign must equal one frame exactly, so 16-bit stereo needs 4; a padded block is
    // refused, which lets the mixer and the cursors step in whole frames.
    return format.formatTag == WAVE_FORMAT_PCM && (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
           format.samplesPerSec >= DSBFREQUENCY_MIN && format.samplesPerSec <= DSBFREQUENCY_MAX &&
           format.blockAlign == format.channels * format.bitsPerSample / 8;
}

SDL_AudioFormat SdlSampleFormat(const WaveFormatEx& format)
{
    // WAVE data is unsigned with 128 as silence at 8 bits and signed little-endian at 16, whatever
    // the host's byte order.
    return format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
}

// SDL counts subsystem starts, so each successful StartAudio is balanced by exactly one StopAudio:
// enumeration stops at once, a device stops in its destructor.
bool StartAudio() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }
void StopAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

struct OutputDevice {
    SoundGuid guid;
    std::string description;
    bool named = false;  // false: SDL's default output (opened with a null name)
};

// A GUID that stays the same for a device name across runs: "VSKA", the
// occurrence of that name in the list, and a 64-bit FNV-1a hash of it.
SoundGuid GuidForDevice(const std::string& name, uint32_t occurrence)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const unsigned char c : name) hash = (hash ^ c) * 0x100000001B3ull;
    SoundGuid guid;
    const uint8_t tag[4] = {'V', 'S', 'K', 'A'};
    for (int i = 0; i < 4; ++i) guid.bytes[i] = tag[i];
    // The occurrence goes in bytes 4 to 7 low byte first, so two outputs with the same name
    // (occurrences 0 and 1) share the hash but get different GUIDs.
    for (int i = 0; i < 4; ++i) guid.bytes[4 + i] = static_cast<uint8_t>(occurrence >> (8 * i));
    for (int i = 0; i < 8; ++i) guid.bytes[8 + i] = static_cast<uint8_t>(hash >> (8 * i));
    return guid;
}

std::vector<std::string>& TestOutputNames()
{
    static std::vector<std::string> names;
    return names;
}

// Needs the SDL audio subsystem started.
std::vector<OutputDevice> ListOutputDevices()
{
    // A non-empty test list replaces SDL's outputs entirely; every name gets occurrence 0, so
    // repeated names share a GUID.
    if (!TestOutputNames().empty()) {
        std::vector<OutputDevice> devices;
        for (const std::string& name : TestOutputNames()) devices.push_back({GuidForDevice(name, 0), name, true});
        return devices;
    }
    std::string defaultName;
    char* name = nullptr;
    SDL_AudioSpec spec;
    // When SDL reports no default, defaultName stays empty and the partition below moves nothing.
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name) {
        defaultName = name;
        SDL_free(name);
    }

    std::vector<OutputDevice> devices;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* deviceName = SDL_GetAudioDeviceName(i, 0);
        if (!deviceName) continue;
        const std::string text = deviceName;
        // The count of earlier outputs with this name: the first "Speakers" gets 0, the second 1.
        const auto occurrence = static_cast<uint32_t>(std::count_if(
            devices.begin(), devices.end(), [&](const OutputDevice& d) { return d.description == text; }));
        devices.push_back({GuidForDevice(text, occurrence), text, true});
    }
    // Windows lists the default device first and the program opens the first
    // device it is given, so the user's default output is the one used.
    std::stable_partition(devices.begin(), devices.end(),
                          [&](const OutputDevice& d) { return !defaultName.empty() && d.description == defaultName; });
    // With no output listed, one unnamed entry still lets creation open SDL's default output,
    // because named false makes OpenOutput pass a null name.
    if (devices.empty()) devices.push_back({GuidForDevice("", 0xFFFFFFFFu), "Default audio output", false});
    return devices;
}

// Ids start at 1 and every buffer takes one, primaries too; atomic so buffers made at the same
// time still get distinct ids.
std::atomic<uint64_t> nextBufferId{1};

}  // namespace

// ---------------------------------------------------------------------------
// Observation registry: live devices (whose secondary buffers tests list) and
// the plays asked for
// ---------------------------------------------------------------------------
namespace {

// Guards LiveDevices and PlayEvents. Wherever it is held together with a device's audio lock, it
// is taken first (ListSoundBuffers, Register, the buffer's destructor), and Play releases the
// audio lock before taking it.
std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<DirectSound8*>& LiveDevices()
{
    static std::vector<DirectSound8*> devices;
    return devices;
}
// The newest plays only: nothing takes them in a running program, whose
// contacts play sounds for as long as it runs.
constexpr size_t kKeptPlayEvents = 4096;
// Play appends here and drops the oldest past kKeptPlayEvents: the 4097th play pushes out the
// first.
std::deque<SoundPlayEvent>& PlayEvents()
{
    static std::deque<SoundPlayEvent> events;
    return events;
}

}  // namespace

// Copies and clears, so the next call returns only plays made after this one.
std::vector<SoundPlayEvent> TakeSoundPlayEvents()
{
    const std::lock_guard<std::mutex> lock(RegistryMutex());
    std::vector<SoundPlayEvent> events(PlayEvents().begin(), PlayEvents().end());
    PlayEvents().clear();
    return events;
}

std::vector<SoundBufferState> ListSoundBuffers()
{
    const std::lock_guard<std::mutex> lock(RegistryMutex());
    std::vector<SoundBufferState> states;
    for (DirectSound8* device : LiveDevices()) {
        // Held while each buffer is described, so the mixer cannot change its position or state
        // halfway.
        device->LockAudio();
        for (const DirectSoundBuffer* buffer : device->secondaries_) states.push_back(buffer->DescribeState());
        device->UnlockAudio();
    }
    // Buffer ids grow with every buffer made.
    std::sort(states.begin(), states.end(),
              [](const SoundBufferState& a, const SoundBufferState& b) { return a.bufferId < b.bufferId; });
    return states;
}

// ---------------------------------------------------------------------------
// Enumeration and creation
// ---------------------------------------------------------------------------
HResult DirectSoundEnumerate(DsEnumerateCallback callback, void* context)
{
    if (!callback) return DSERR_INVALIDPARAM;
    // A failed audio start still counts as success, but the callback is never called, not even for
    // the primary driver.
    if (!StartAudio()) return S_OK;
    const char* driver = SDL_GetCurrentAudioDriver();
    const std::string module = driver ? driver : "";
    const std::vector<OutputDevice> devices = ListOutputDevices();
    // Stopped before any callback runs, so the subsystem count is balanced however the enumeration
    // ends.
    StopAudio();

    // The first entry has a null GUID and an empty module; a callback returning false ends the
    // enumeration at any entry.
    if (!callback(nullptr, "Primary Sound Driver", "", context)) return S_OK;
    for (const OutputDevice& device : devices)
        if (!callback(&device.guid, device.description.c_str(), module.c_str(), context)) break;
    return S_OK;
}

HResult DirectSoundCreate8(const SoundGuid* guid, DirectSound8** out)
{
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!StartAudio()) return DSERR_NODRIVER;

    const std::vector<OutputDevice> devices = ListOutputDevices();
    const OutputDevice* chosen = nullptr;
    // A null GUID leaves chosen null, which opens SDL's default output. A GUID kept from an
    // earlier run matches only an output with the same name and occurrence.
    if (guid) {
        for (const OutputDevice& device : devices)
            if (device.guid == *guid) chosen = &device;
        if (!chosen) {
            StopAudio();
            return DSERR_NODRIVER;
        }
    }

    auto* device = new (std::nothrow) DirectSound8();
    if (!device) {
        StopAudio();
        return DSERR_OUTOFMEMORY;
    }
    // From here the device owns this StartAudio and its destructor balances it.
    device->audioStarted_ = true;
    device->hasDeviceName_ = chosen && chosen->named;
    if (device->hasDeviceName_) device->deviceName_ = chosen->description;
    const char* driver = SDL_GetCurrentAudioDriver();
    device->driverName_ = driver ? driver : "";
    // Defaults: facing +z, top +y, all factors 1. The deferred copy starts equal, so a deferred
    // change made before any other starts from these values.
    Ds3DListener& listener = device->listenerCurrent_;
    listener.size = sizeof(Ds3DListener);
    listener.orientFront = {0.0f, 0.0f, 1.0f};
    listener.orientTop = {0.0f, 1.0f, 0.0f};
    listener.distanceFactor = 1.0f;
    listener.rolloffFactor = 1.0f;
    listener.dopplerFactor = 1.0f;
    device->listenerDeferred_ = listener;
    {
        const std::lock_guard<std::mutex> lock(RegistryMutex());
        // Listed so ListSoundBuffers can reach this device's secondaries.
        LiveDevices().push_back(device);
    }
    *out = device;
    return S_OK;
}

// ---------------------------------------------------------------------------
// DirectSound8
// ---------------------------------------------------------------------------
DirectSound8::~DirectSound8()
{
    {
        const std::lock_guard<std::mutex> lock(RegistryMutex());
        // Taken off the list before the output closes, so ListSoundBuffers never reaches a device
        // being destroyed.
        std::erase(LiveDevices(), this);
    }
    // After this no callback runs, so nothing mixes this device's buffers any more.
    CloseOutput();
    if (audioStarted_) StopAudio();
}

void DirectSound8::AddSecondary(DirectSoundBuffer* buffer)
{
    LockAudio();
    // The slot index lets RemoveSecondary take the buffer out in constant time.
    buffer->secondarySlot_ = secondaries_.size();
    secondaries_.push_back(buffer);
    UnlockAudio();
}

void DirectSound8::RemoveSecondary(DirectSoundBuffer* buffer)
{
    LockAudio();
    // Swap-remove: the last buffer moves into the removed buffer's slot, so [A, B, C] without A
    // becomes [C, B] with C at 0; order is not kept, which is why ListSoundBuffers sorts by id.
    // Removing the last buffer swaps it with itself before the pop.
    DirectSoundBuffer* last = secondaries_.back();
    secondaries_[buffer->secondarySlot_] = last;
    last->secondarySlot_ = buffer->secondarySlot_;
    secondaries_.pop_back();
    UnlockAudio();
}

uint32_t DirectSound8::AddRef() { return ++references_; }

uint32_t DirectSound8::Release()
{
    const uint32_t left = --references_;
    // Each buffer and listener holds a reference, so the device is deleted only after all of them.
    if (left == 0) delete this;
    return left;
}

HResult DirectSound8::SetCooperativeLevel(void* window, uint32_t level)
{
    // The window is not used; the stored level is checked only by SetFormat, which needs
    // DSSCL_PRIORITY.
    if (level < DSSCL_NORMAL || level > 4) return DSERR_INVALIDPARAM;
    cooperativeLevel_ = level;
    return S_OK;
}

HResult DirectSound8::CreateSoundBuffer(const DsBufferDesc* desc, DirectSoundBuffer** out)
{
    if (!desc || !out || desc->size != sizeof(DsBufferDesc)) return DSERR_INVALIDPARAM;
    *out = nullptr;

    // A primary buffer has no data and is never registered, so the mixer never sees it; it reports
    // the current output format.
    if (desc->flags & DSBCAPS_PRIMARYBUFFER) {
        if (desc->bufferBytes != 0 || desc->format) return DSERR_INVALIDPARAM;
        auto* primary = new (std::nothrow) DirectSoundBuffer(this, desc->flags);
        if (!primary) return DSERR_OUTOFMEMORY;
        primary->format_ = outputFormat_;
        *out = primary;
        return S_OK;
    }

    if ((desc->flags & DSBCAPS_LOCHARDWARE) && (desc->flags & DSBCAPS_LOCSOFTWARE)) return DSERR_INVALIDPARAM;
    // No device mixes in hardware any more; DirectSound on current Windows
    // refuses such buffers and callers fall back to software.
    if (desc->flags & DSBCAPS_LOCHARDWARE) return DSERR_UNSUPPORTED;
    if (!desc->format) return DSERR_INVALIDPARAM;
    if (!IsMixableFormat(*desc->format)) return DSERR_BADFORMAT;
    // Checked after the format, so a bad format gives DSERR_BADFORMAT even with a bad size.
    if (desc->bufferBytes < DSBSIZE_MIN || desc->bufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;

    auto* buffer = new (std::nothrow) DirectSoundBuffer(this, desc->flags);
    if (!buffer) return DSERR_OUTOFMEMORY;
    buffer->format_ = *desc->format;
    try {
        // Filled with silence, 0x80 for unsigned 8-bit and 0 for 16-bit, so bytes never written
        // play as nothing.
        buffer->data_ = std::make_shared<std::vector<uint8_t>>(desc->bufferBytes,
                                                               desc->format->bitsPerSample == 8 ? 0x80 : 0x00);
    } catch (const std::bad_alloc&) {
        // The buffer is not registered yet, so its destructor only drops its device reference.
        buffer->Release();
        return DSERR_OUTOFMEMORY;
    }
    // Rounded down to whole frames: 1001 bytes of 16-bit stereo (blockAlign 4) play 1000, and the
    // last byte is never fed.
    buffer->playableBytes_ = desc->bufferBytes / desc->format->blockAlign * desc->format->blockAlign;
    buffer->Register();
    *out = buffer;
    return S_OK;
}

HResult DirectSound8::DuplicateSoundBuffer(DirectSoundBuffer* original, DirectSoundBuffer** out)
{
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!original || original->device_ != this) return DSERR_INVALIDPARAM;
    if (original->IsPrimary()) return DSERR_INVALIDCALL;
    auto* buffer = new (std::nothrow) DirectSoundBuffer(this, original->flags_);
    if (!buffer) return DSERR_OUTOFMEMORY;
    buffer->format_ = original->format_;
    // The sample data is shared, so writes through either buffer's Lock are heard in both; each
    // keeps its own position, state and conversion.
    buffer->data_ = original->data_;
    buffer->playableBytes_ = original->playableBytes_;
    // Under the audio lock because the mixer reads gain_.
    LockAudio();
    buffer->volume_ = original->volume_;
    buffer->gain_ = original->gain_;
    UnlockAudio();
    buffer->Register();
    *out = buffer;
    return S_OK;
}

HResult DirectSound8::GetCaps(DsCaps* caps) const
{
    if (!caps || caps->size != sizeof(DsCaps)) return DSERR_INVALIDPARAM;
    *caps = DsCaps{};
    caps->size = sizeof(DsCaps);
    caps->flags = 0x0F0F;  // primary and secondary: mono, stereo, 8 and 16 bits
    caps->minSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->maxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->primaryBuffers = 1;
    return S_OK;
}

HResult DirectSound8::OpenOutput(const WaveFormatEx& format)
{
    // The same channels, rate and bits keep the open device and every playing conversion as they
    // are.
    if (audioDevice_ && outputFormat_.channels == format.channels &&
        outputFormat_.samplesPerSec == format.samplesPerSec && outputFormat_.bitsPerSample == format.bitsPerSample)
        return S_OK;
    CloseOutput();

    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.samplesPerSec);
    // The mixer writes native int16_t, so the output is in host order even though the buffers'
    // data is little-endian.
    wanted.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    // 512 frames per callback, about 11.6 ms at 44100 Hz.
    wanted.samples = 512;
    wanted.callback = &DirectSound8::AudioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts to the hardware, the mixer writes exactly this format.
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(hasDeviceName_ ? deviceName_.c_str() : nullptr, 0, &wanted, &obtained, 0);
    if (id == 0) return DSERR_GENERIC;

    // The device opens paused: the callback cannot run until it is unpaused.
    audioDevice_ = id;
    outputFormat_ = format;
    // Every playing buffer gets a new stream for the new format; converted sound still queued in
    // the old one is dropped, and feeding goes on from position_.
    RebuildConversions();
    SDL_PauseAudioDevice(id, 0);
    return S_OK;
}

void DirectSound8::CloseOutput()
{
    if (!audioDevice_) return;
    SDL_CloseAudioDevice(audioDevice_);  // waits for a running callback
    audioDevice_ = 0;
    RebuildConversions();  // frees them: nothing converts without an output
}

void DirectSound8::LockAudio() const
{
    // Without an output there is no audio thread, so nothing needs holding off.
    if (audioDevice_) SDL_LockAudioDevice(audioDevice_);
}

void DirectSound8::UnlockAudio() const
{
    if (audioDevice_) SDL_UnlockAudioDevice(audioDevice_);
}

void DirectSound8::RebuildConversions()
{
    LockAudio();
    for (DirectSoundBuffer* buffer : secondaries_) buffer->RebuildConversion();
    UnlockAudio();
}

// ---------------------------------------------------------------------------
// Mixer: runs on SDL's audio thread with the device lock held
// ---------------------------------------------------------------------------
void DirectSound8::AudioCallback(void* self, uint8_t* out, int bytes)
{
    // SDL takes a plain function, so the device comes through userdata.
    static_cast<DirectSound8*>(self)->Mix(out, bytes);
}

void DirectSound8::Mix(uint8_t* out, int bytes)
{
    // Counted in samples across channels: 2048 bytes of 16-bit stereo are 1024 samples, or 512
    // frames.
    const int bytesPerSample = outputFormat_.bitsPerSample / 8;
    const size_t samples = static_cast<size_t>(bytes) / static_cast<size_t>(bytesPerSample);
    // Zeroed on every callback for the buffers to add into; scratch_ only ever grows.
    mix_.assign(samples, 0.0f);
    if (scratch_.size() < samples) scratch_.resize(samples);
    for (DirectSoundBuffer* buffer : secondaries_) buffer->MixInto(mix_.data(), scratch_.data(), samples);

    if (bytesPerSample == 2) {
        auto* target = reinterpret_cast<int16_t*>(out);
        for (size_t i = 0; i < samples; ++i)
            target[i] = static_cast<int16_t>(std::lround(std::clamp(mix_[i], -1.0f, 1.0f) * 32767.0f));
    } else {
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<uint8_t>(128 + std::lround(std::clamp(mix_[i], -1.0f, 1.0f) * 127.0f));
    }
}

void DirectSoundBuffer::MixInto(float* mix, float* scratch, size_t samples)
{
    // A stopped buffer, or one without a stream, adds nothing and does not advance.
    if (!playing_ || !conversion_) return;
    const int wanted = static_cast<int>(samples * sizeof(float));
    // 4096 bytes rounded down to whole frames and at least one frame, so a put never splits a
    // frame.
    const uint32_t feedBytes = std::max<uint32_t>(4096u / format_.blockAlign * format_.blockAlign, format_.blockAlign);

    // Feeds until the stream holds this callback's worth of floats or the data runs out. A looping
    // buffer goes back to 0 and keeps feeding, so the loop has no gap; the playableBytes_ check
    // stops this from spinning forever on data shorter than one frame.
    while (!drained_ && SDL_AudioStreamAvailable(conversion_) < wanted) {
        if (position_ < playableBytes_) {
            const uint32_t chunk = std::min(playableBytes_ - position_, feedBytes);
            if (SDL_AudioStreamPut(conversion_, data_->data() + position_, static_cast<int>(chunk)) != 0) {
                // A failed put stops the buffer where it is.
                playing_ = false;
                return;
            }
            position_ += chunk;
        } else if (looping_ && playableBytes_ > 0) {
            position_ = 0;
        } else {
            // Flushing releases what the resampler still holds, so the end of the sound is heard.
            SDL_AudioStreamFlush(conversion_);
            drained_ = true;
        }
    }

    // Near the end this may give fewer samples than wanted; the rest of the mix gets nothing from
    // this buffer.
    const int got = SDL_AudioStreamGet(conversion_, scratch, wanted);
    const size_t converted = got > 0 ? static_cast<size_t>(got) / sizeof(float) : 0;
    for (size_t i = 0; i < converted; ++i) mix[i] += scratch[i] * gain_;

    // Stopped only once the stream is empty, so the last samples are played first.
    if (drained_ && SDL_AudioStreamAvailable(conversion_) == 0) {
        // Played to the end once: stopped, as a DirectSound buffer is, ready to start over.
        playing_ = false;
        looping_ = false;
        drained_ = false;
        position_ = 0;
        FreeConversion();
    }
}

// ---------------------------------------------------------------------------
// DirectSoundBuffer
// ---------------------------------------------------------------------------
DirectSoundBuffer::DirectSoundBuffer(DirectSound8* device, uint32_t flags)
    : device_(device), flags_(flags), id_(nextBufferId++)
{
    // Released in the destructor, so the device outlives every buffer.
    device_->AddRef();
}

DirectSoundBuffer::~DirectSoundBuffer()
{
    // Only secondaries created successfully were registered; primaries and buffers that failed
    // allocation were never in secondaries_.
    if (registered_) {
        const std::lock_guard<std::mutex> lock(RegistryMutex());
        device_->RemoveSecondary(this);
    }
    // Freed after removal, so the mixer can no longer reach the stream.
    if (!IsPrimary()) FreeConversion();
    // Last, because it may delete the device.
    device_->Release();
}

void DirectSoundBuffer::Register()
{
    const std::lock_guard<std::mutex> lock(RegistryMutex());
    // Called once format, data and size are set, so the mixer never sees a half-made buffer.
    device_->AddSecondary(this);
    registered_ = true;
}

uint32_t DirectSoundBuffer::AddRef() { return ++references_; }

uint32_t DirectSoundBuffer::Release()
{
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
}

void DirectSoundBuffer::FreeConversion()
{
    if (conversion_) SDL_FreeAudioStream(conversion_);
    conversion_ = nullptr;
}

void DirectSoundBuffer::RebuildConversion()
{
    FreeConversion();
    drained_ = false;
    // A stream exists only while a secondary plays with an output open; it converts format,
    // channels and rate to floats in the output's channels and rate.
    if (IsPrimary() || !playing_ || !device_->audioDevice_) return;
    const WaveFormatEx& output = device_->outputFormat_;
    conversion_ = SDL_NewAudioStream(SdlSampleFormat(format_), static_cast<Uint8>(format_.channels),
                                     static_cast<int>(format_.samplesPerSec), AUDIO_F32SYS,
                                     static_cast<Uint8>(output.channels), static_cast<int>(output.samplesPerSec));
}

HResult DirectSoundBuffer::SetFormat(const WaveFormatEx* format)
{
    if (!IsPrimary()) return DSERR_INVALIDCALL;
    if (!format) return DSERR_INVALIDPARAM;
    if (device_->cooperativeLevel_ < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    if (!IsMixableFormat(*format)) return DSERR_BADFORMAT;
    // Setting the primary's format reopens the device's output in that format.
    const HResult result = device_->OpenOutput(*format);
    // The primary's format changes only once the output opened.
    if (Succeeded(result)) format_ = *format;
    return result;
}

HResult DirectSoundBuffer::QueryListener(DirectSound3DListener** out)
{
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // Each call makes a new listener object; all of them read and write the device's one listener
    // state.
    if (!IsPrimary() || !(flags_ & DSBCAPS_CTRL3D)) return E_NOINTERFACE;
    auto* listener = new (std::nothrow) DirectSound3DListener(device_);
    if (!listener) return DSERR_OUTOFMEMORY;
    *out = listener;
    return S_OK;
}

HResult DirectSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2,
                                uint32_t* bytes2, uint32_t flags)
{
    if (IsPrimary()) return DSERR_INVALIDCALL;
    if (!region1 || !bytes1) return DSERR_INVALIDPARAM;
    std::vector<uint8_t>& data = *data_;
    const auto size = static_cast<uint32_t>(data.size());
    // DSBLOCK_ENTIREBUFFER ignores the bytes asked for.
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;

    device_->LockAudio();
    // A lock past the end wraps to the start: size 1000, offset 900 and 300 bytes give 100 bytes
    // at 900 and 200 at 0.
    const uint32_t first = std::min(bytes, size - offset);
    const uint32_t wrapped = bytes - first;
    *region1 = data.data() + offset;
    *bytes1 = first;
    // Without region2 the wrapped part is not reported.
    if (region2) *region2 = wrapped ? data.data() : nullptr;
    if (bytes2) *bytes2 = wrapped;
    device_->UnlockAudio();
    return S_OK;
}

HResult DirectSoundBuffer::Unlock(void* region1, uint32_t bytes1, void* region2, uint32_t bytes2)
{
    if (IsPrimary()) return DSERR_INVALIDCALL;
    const std::vector<uint8_t>& data = *data_;
    // Lock handed out the buffer's own memory, so there is nothing to copy back; the regions are
    // only checked to lie inside the data.
    const auto inside = [&](void* region, uint32_t bytes) {
        if (!region) return bytes == 0;
        const auto* p = static_cast<const uint8_t*>(region);
        return p >= data.data() && bytes <= data.size() && p + bytes <= data.data() + data.size();
    };
    if (!region1 || !inside(region1, bytes1) || !inside(region2, bytes2)) return DSERR_INVALIDPARAM;
    return S_OK;
}

HResult DirectSoundBuffer::Play(uint32_t reserved, uint32_t priority, uint32_t flags)
{
    // Playing a primary is accepted and does nothing.
    if (IsPrimary()) return S_OK;
    if (reserved != 0 || priority != 0) return DSERR_INVALIDPARAM;

    device_->LockAudio();
    const bool looping = (flags & DSBPLAY_LOOPING) != 0;
    // From stopped, a fresh stream starts at position_. While already playing only looping
    // changes, except that a single play already past its end restarts from 0 when asked to loop.
    if (!playing_) {
        playing_ = true;
        RebuildConversion();
    } else if (drained_ && looping) {
        // Already past the end of a single play: loop from the start.
        drained_ = false;
        position_ = 0;
        if (conversion_) SDL_AudioStreamClear(conversion_);
    }
    looping_ = looping;
    SoundPlayEvent event;
    event.bufferId = id_;
    event.looping = looping;
    event.volume = volume_;
    event.bytes = static_cast<uint32_t>(data_->size());
    event.format = format_;
    device_->UnlockAudio();

    // After the audio lock is released, keeping the registry mutex first whenever both are held.
    const std::lock_guard<std::mutex> lock(RegistryMutex());
    PlayEvents().push_back(event);
    if (PlayEvents().size() > kKeptPlayEvents) PlayEvents().pop_front();
    return S_OK;
}

HResult DirectSoundBuffer::Stop()
{
    if (IsPrimary()) return S_OK;
    device_->LockAudio();
    // position_ is kept, so a later Play resumes there.
    playing_ = false;
    looping_ = false;
    drained_ = false;
    FreeConversion();
    device_->UnlockAudio();
    return S_OK;
}

HResult DirectSoundBuffer::SetCurrentPosition(uint32_t position)
{
    if (IsPrimary()) return DSERR_INVALIDCALL;
    if (position >= data_->size()) return DSERR_INVALIDPARAM;
    device_->LockAudio();
    // Rounded down to a frame: 1003 with blockAlign 4 becomes 1000.
    position_ = position / format_.blockAlign * format_.blockAlign;
    drained_ = false;
    // Converted sound still queued is discarded, so the next callback plays from the new position.
    if (conversion_) SDL_AudioStreamClear(conversion_);
    device_->UnlockAudio();
    return S_OK;
}

HResult DirectSoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const
{
    if (IsPrimary()) return DSERR_INVALIDCALL;
    device_->LockAudio();
    // position_ reaches the data size once the last chunk is fed and is reported as 0 until it
    // goes back. Both cursors give what was fed to the stream, which runs ahead of what is heard.
    const uint32_t position = position_ < data_->size() ? position_ : 0;
    device_->UnlockAudio();
    if (play) *play = position;
    if (write) *write = position;
    return S_OK;
}

HResult DirectSoundBuffer::SetVolume(int32_t volume)
{
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    // Hundredths of a decibel: -2000 gives 10^-1 = 0.1, -600 about 0.5, 0 gives 1; DSBVOLUME_MIN
    // gives exact silence.
    const float gain = volume <= DSBVOLUME_MIN ? 0.0f : static_cast<float>(std::pow(10.0, volume / 2000.0));
    device_->LockAudio();
    volume_ = volume;
    gain_ = gain;
    device_->UnlockAudio();
    return S_OK;
}

HResult DirectSoundBuffer::GetVolume(int32_t* volume) const
{
    if (!volume) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    device_->LockAudio();
    *volume = volume_;
    device_->UnlockAudio();
    return S_OK;
}

HResult DirectSoundBuffer::GetStatus(uint32_t* status) const
{
    if (!status) return DSERR_INVALIDPARAM;
    device_->LockAudio();
    *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0);
    device_->UnlockAudio();
    return S_OK;
}

SoundBufferState DirectSoundBuffer::DescribeState() const
{
    SoundBufferState state;
    device_->LockAudio();
    state.bufferId = id_;
    state.playing = playing_;
    state.looping = playing_ && looping_;
    state.volume = volume_;
    state.position = position_;
    state.bytes = static_cast<uint32_t>(data_->size());
    device_->UnlockAudio();
    return state;
}

// ---------------------------------------------------------------------------
// DirectSound3DListener
// ---------------------------------------------------------------------------
namespace {

bool IsValidListener(const Ds3DListener& p)
{
    const auto finite = [](const DsVector& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    // DirectSound's ranges: distance factor above 0, rolloff and Doppler 0 to 10.
    return finite(p.position) && finite(p.velocity) && finite(p.orientFront) && finite(p.orientTop) &&
           p.distanceFactor > 0.0f && std::isfinite(p.distanceFactor) && p.rolloffFactor >= 0.0f &&
           p.rolloffFactor <= 10.0f && p.dopplerFactor >= 0.0f && p.dopplerFactor <= 10.0f;
}

}  // namespace

DirectSound3DListener::DirectSound3DListener(DirectSound8* device) : device_(device) { device_->AddRef(); }

DirectSound3DListener::~DirectSound3DListener() { device_->Release(); }

uint32_t DirectSound3DListener::AddRef() { return ++references_; }

uint32_t DirectSound3DListener::Release()
{
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
}

HResult DirectSound3DListener::SetVelocity(float x, float y, float z, uint32_t apply)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return DSERR_INVALIDPARAM;
    if (apply == DS3D_DEFERRED) {
        // With nothing pending, the deferred set starts from the current one, so a commit changes
        // only the velocity.
        if (!device_->listenerHasDeferred_) device_->listenerDeferred_ = device_->listenerCurrent_;
        device_->listenerDeferred_.velocity = {x, y, z};
        device_->listenerHasDeferred_ = true;
    } else {
        // An immediate change also reaches a pending deferred set, so a later commit keeps it.
        device_->listenerCurrent_.velocity = {x, y, z};
        device_->listenerDeferred_.velocity = {x, y, z};
    }
    return S_OK;
}

HResult DirectSound3DListener::GetAllParameters(Ds3DListener* out) const
{
    if (!out || out->size != sizeof(Ds3DListener)) return DSERR_INVALIDPARAM;
    *out = device_->listenerCurrent_;
    return S_OK;
}

HResult DirectSound3DListener::SetAllParameters(const Ds3DListener* in, uint32_t apply)
{
    if (!in || in->size != sizeof(Ds3DListener) || !IsValidListener(*in)) return DSERR_INVALIDPARAM;
    if (apply == DS3D_DEFERRED) {
        // Replaces any pending deferred set whole, velocity included.
        device_->listenerDeferred_ = *in;
        device_->listenerHasDeferred_ = true;
    } else {
        device_->listenerCurrent_ = *in;
        device_->listenerDeferred_ = *in;
    }
    return S_OK;
}

HResult DirectSound3DListener::CommitDeferredSettings()
{
    // With nothing pending the current parameters stay as they are.
    if (device_->listenerHasDeferred_) device_->listenerCurrent_ = device_->listenerDeferred_;
    device_->listenerHasDeferred_ = false;
    return S_OK;
}

// A non-empty list replaces SDL's outputs in enumeration and creation; an empty one asks SDL
// again.
void SetSoundOutputsForTests(std::vector<std::string> names) { TestOutputNames() = std::move(names); }

}  // namespace platform
