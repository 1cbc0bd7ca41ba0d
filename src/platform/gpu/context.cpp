// Index
//   - Creation and teardown
//   - Output merger
//   - Rasterizer
//   - Clears
//   - Applying the recorded state at draw time
#include "platform/gpu/context.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/gpu/conventions.h"
#include "platform/gpu/resources.h"
#include "platform/gpu/states.h"
#include "platform/gpu/views.h"
#include "platform/window_internal.h"

namespace gpu {

// ---------------------------------------------------------------------------
// Creation and teardown
// ---------------------------------------------------------------------------

Context* Context::Create() { return new Context; }

// Teardown order: ClearState releases every bound object and deletes the two framebuffer objects,
// then the pipeline's own GL objects are deleted and the fences still waiting are dropped.
Context::~Context()
{
    ClearState();
    DeletePipelineObjects();
    DropFences();
}

void Context::ClearState()
{
    // Every colour slot is emptied, not only the slots a caller set, so no render target view
    // keeps a reference held by the context after this.
    for (RenderTargetView*& view : renderTargets_) ReplaceReference(view, static_cast<RenderTargetView*>(nullptr));
    ReplaceReference(depthView_, static_cast<DepthStencilView*>(nullptr));
    ReplaceReference(depthStencilState_, static_cast<DepthStencilState*>(nullptr));
    ReplaceReference(rasterizerState_, static_cast<RasterizerState*>(nullptr));
    stencilReference_ = 0;
    // With no viewport bound, ApplyRecordedOutput returns false, so nothing is drawn until
    // RSSetViewports is called again.
    viewportCount_ = 0;
    scissorCount_ = 0;
    // The next BindTargets reattaches every slot, now all empty, to whatever framebuffer object it
    // finds or makes.
    targetsChanged_ = true;
    ClearPipelineState();
    // Mesa keeps the textures drawn into through a framebuffer object alive
    // as long as that object lives, attached or not: a left world's targets
    // and pictures stayed with each world entered after it. The objects are
    // made again at the next draw or clear.
    if (!GlReady()) return;
    // Framebuffer 0 is bound before the deletes, and applied_.framebuffer is set to unknown below,
    // so the next BindTargets binds the new object without trusting the cached name.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (GlName* framebuffer : {&drawFramebuffer_, &clearFramebuffer_}) {
        // GlNameDeletable decides whether the name belongs to the current GL context; the GlName
        // is reset either way, so ClearFramebuffer and BindTargets see name 0 and create new
        // objects.
        if (GlNameDeletable(*framebuffer)) glDeleteFramebuffers(1, &framebuffer->name);
        *framebuffer = GlName {};
    }
    applied_.framebuffer = kUnknownName;
}

void Context::Flush()
{
    if (!GlReady()) return;
    // Fences made under an earlier GL context died with it; they are forgotten rather than
    // deleted, and the list starts over for the current generation.
    if (fencesOf_ != platform::GlContextGeneration()) {
        batchesInFlight_.clear();  // they went with their context
        fencesOf_ = platform::GlContextGeneration();
    }
    // llvmpipe bins each batch into a scene, takes a new scene whenever the
    // ones it has are all still being drawn, and keeps the scenes it took,
    // with their bins: a slow frame handed over in many parts left the heap
    // tens of megabytes larger for good, in steps, world after world.
    // Waiting for the oldest of a few batches keeps its threads busy and its
    // scenes few.
    static constexpr uint64_t kWaitNanoseconds = 10'000'000'000;
    // At most kMaxBatchesInFlight fences are kept: with 4 queued, the oldest is waited on and
    // deleted, leaving 3, and the fence pushed below makes 4 again. A wait that times out after
    // kWaitNanoseconds still deletes its fence, so the queue never grows past the limit.
    while (batchesInFlight_.size() >= kMaxBatchesInFlight) {
        GLsync oldest = static_cast<GLsync>(batchesInFlight_.front());
        batchesInFlight_.pop_front();
        glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
        glDeleteSync(oldest);
    }
    // A failed glFenceSync (0) is not queued, so that batch is never waited on.
    if (GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) batchesInFlight_.push_back(fence);
    glFlush();
}

void Context::DropFences()
{
    // Only fences of the live GL context are deleted; those of an earlier generation are only
    // cleared from the list.
    if (GlReady() && fencesOf_ == platform::GlContextGeneration())
        for (void* fence : batchesInFlight_) glDeleteSync(static_cast<GLsync>(fence));
    batchesInFlight_.clear();
}

// ---------------------------------------------------------------------------
// Output merger
// ---------------------------------------------------------------------------

void Context::OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depthView)
{
    // Every slot up to kMaxRenderTargets is written: for count 1, slot 0 gets views[0] and slots 1
    // and up are emptied; a null `views` empties them all.
    for (uint32_t slot = 0; slot < kMaxRenderTargets; ++slot) {
        RenderTargetView* view = (views && slot < count) ? views[slot] : nullptr;
        ReplaceReference(renderTargets_[slot], view);
    }
    ReplaceReference(depthView_, depthView);
    targetsChanged_ = true;
}

void Context::OMGetRenderTargets(uint32_t count, RenderTargetView** views, DepthStencilView** depthView) const
{
    // Slots asked for past kMaxRenderTargets come back null, and each non-null view is AddRef'd
    // for the caller to release.
    for (uint32_t slot = 0; views && slot < count; ++slot) {
        views[slot] = slot < kMaxRenderTargets ? renderTargets_[slot] : nullptr;
        if (views[slot]) views[slot]->AddRef();
    }
    if (depthView) {
        *depthView = depthView_;
        if (depthView_) depthView_->AddRef();
    }
}

void Context::OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilReference)
{
    ReplaceReference(depthStencilState_, state);
    // The reference value is stored beside the state; ApplyRecordedOutput compares both to decide
    // whether the depth-stencil group is stated again.
    stencilReference_ = stencilReference;
}

void Context::OMGetDepthStencilState(DepthStencilState** state, uint32_t* stencilReference) const
{
    if (state) {
        *state = depthStencilState_;
        if (depthStencilState_) depthStencilState_->AddRef();
    }
    if (stencilReference) *stencilReference = stencilReference_;
}

// ---------------------------------------------------------------------------
// Rasterizer
// ---------------------------------------------------------------------------

void Context::RSSetState(RasterizerState* state) { ReplaceReference(rasterizerState_, state); }

void Context::RSGetState(RasterizerState** state) const
{
    // A null output pointer asks for nothing; otherwise the caller receives its own reference, or
    // null when no state is bound.
    if (!state) return;
    *state = rasterizerState_;
    if (rasterizerState_) rasterizerState_->AddRef();
}

void Context::RSSetViewports(uint32_t count, const Viewport* viewports)
{
    // Viewports past kMaxViewports are dropped, and a null array binds none: copy_n then copies
    // zero elements and reads nothing from the null pointer.
    viewportCount_ = viewports ? std::min(count, kMaxViewports) : 0;
    std::copy_n(viewports, viewportCount_, viewports_);
}

void Context::RSGetViewports(uint32_t* count, Viewport* viewports) const
{
    if (!count) return;
    // Copies only as many as both the room and the bound count allow, but always reports the bound
    // count, so a caller with too little room can tell it got fewer.
    if (viewports) std::copy_n(viewports_, std::min(*count, viewportCount_), viewports);
    *count = viewportCount_;
}

void Context::RSSetScissorRects(uint32_t count, const Rect* rects)
{
    // Scissor rectangles are capped by kMaxViewports as well, one per viewport index.
    scissorCount_ = rects ? std::min(count, kMaxViewports) : 0;
    std::copy_n(rects, scissorCount_, scissors_);
}

void Context::RSGetScissorRects(uint32_t* count, Rect* rects) const
{
    if (!count) return;
    if (rects) std::copy_n(scissors_, std::min(*count, scissorCount_), rects);
    *count = scissorCount_;
}

// ---------------------------------------------------------------------------
// Clears
// ---------------------------------------------------------------------------

uint32_t Context::ClearFramebuffer()
{
    // The clear framebuffer is made again whenever it is missing or belongs to an older GL
    // context; it is separate from the draw framebuffer, so a clear leaves the draw framebuffer's
    // attachments and cached completeness untouched.
    if (clearFramebuffer_.name == 0 || clearFramebuffer_.generation != platform::GlContextGeneration()) {
        GLuint name = 0;
        glCreateFramebuffers(1, &name);
        clearFramebuffer_ = MakeGlName(name);
    }
    // Direct3D's clears ignore the scissor and every write mask; the groups
    // holding them are stated again at the next draw.
    glDisable(GL_SCISSOR_TEST);
    // Unmarking these groups makes the next ApplyRecordedOutput state the scissor enable, the
    // depth and stencil masks, the colour masks and blending, and the sRGB enable again, undoing
    // what the clears below change.
    applied_.rasterizerKnown = false;
    applied_.depthStencilKnown = false;
    applied_.blendKnown = false;
    applied_.srgbKnown = false;
    return clearFramebuffer_.name;
}

void Context::ClearRenderTargetView(RenderTargetView* view, const float color[4])
{
    // A null view, a null colour or no GL context drops the clear without effect.
    if (!view || !color || !GlReady()) return;
    const GLuint framebuffer = ClearFramebuffer();
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, view->Texture()->GlTexture(),
                              static_cast<GLint>(view->MipSlice()));
    glNamedFramebufferDrawBuffer(framebuffer, GL_COLOR_ATTACHMENT0);
    // GL's clear honours the colour write mask, so all four channels of draw buffer 0 are opened
    // first.
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A clear of an sRGB view takes a linear colour, as Direct3D's does.
    glEnable(GL_FRAMEBUFFER_SRGB);
    glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, color);
    // The texture is detached right after the clear, so the clear framebuffer holds no target
    // between clears.
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
}

void Context::ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil)
{
    // Returns early when neither CLEAR_DEPTH nor CLEAR_STENCIL is set, before any framebuffer is
    // made.
    if (!view || !GlReady() || (clearFlags & (CLEAR_DEPTH | CLEAR_STENCIL)) == 0) return;
    const GLuint framebuffer = ClearFramebuffer();
    const bool hasStencil = view->HasStencil();
    // A view with stencil is attached as depth-stencil, otherwise as depth only; the same
    // attachment point is detached at the end.
    const GLenum attachment = hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    // No colour draw buffer, so the framebuffer is complete with only a depth attachment.
    glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
    glNamedFramebufferTexture(framebuffer, attachment, view->Texture()->GlTexture(),
                              static_cast<GLint>(view->MipSlice()));
    // Both masks are opened because GL's depth and stencil clears respect them, unlike Direct3D's.
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // Depth is clamped into [0, 1]: 1.5 clears to 1.0 and -0.2 to 0.0.
    const float clamped = std::clamp(depth, 0.0f, 1.0f);
    const GLint stencilValue = stencil;
    const bool clearDepth = (clearFlags & CLEAR_DEPTH) != 0;
    // CLEAR_STENCIL on a view without stencil is ignored; a call asking only for stencil on such a
    // view then clears nothing, though the framebuffer was still made.
    const bool clearStencil = hasStencil && (clearFlags & CLEAR_STENCIL) != 0;
    if (clearDepth && clearStencil) glClearNamedFramebufferfi(framebuffer, GL_DEPTH_STENCIL, 0, clamped, stencilValue);
    else if (clearDepth) glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &clamped);
    else if (clearStencil) glClearNamedFramebufferiv(framebuffer, GL_STENCIL, 0, &stencilValue);
    glNamedFramebufferTexture(framebuffer, attachment, 0, 0);
}

// ---------------------------------------------------------------------------
// Applying the recorded state at draw time
// ---------------------------------------------------------------------------

Texture2D* Context::BoundTargetTexture() const
{
    // Slots are searched in order, so with slot 0 empty and slot 1 bound, slot 1's texture is
    // returned.
    for (RenderTargetView* view : renderTargets_)
        if (view) return view->Texture();
    return depthView_ ? depthView_->Texture() : nullptr;
}

void Context::CheckAppliedState()
{
    const uint64_t epoch = AppliedGlStateEpoch();
    const uint32_t generation = platform::GlContextGeneration();
    // The record holds while both the epoch and the GL context generation are the ones it was
    // taken under.
    if (applied_.epoch == epoch && applied_.generation == generation) return;
    // A default AppliedState holds 0 in its per-slot arrays, and 0 is a real GL binding (nothing
    // bound); the fills below turn them into kUnknownName so each slot is bound again.
    applied_ = AppliedState {};
    applied_.epoch = epoch;
    applied_.generation = generation;
    std::fill(std::begin(applied_.uniformBuffers), std::end(applied_.uniformBuffers), kUnknownName);
    std::fill(std::begin(applied_.textures), std::end(applied_.textures), kUnknownName);
    std::fill(std::begin(applied_.samplers), std::end(applied_.samplers), kUnknownName);
    // Attachments are GL state of the framebuffer object, but GL may have
    // detached a deleted texture: attach again.
    targetsChanged_ = true;
}

bool Context::BindTargets()
{
    // A new draw framebuffer starts with no attachments, so it forces the reattachment below.
    if (drawFramebuffer_.name == 0 || drawFramebuffer_.generation != platform::GlContextGeneration()) {
        GLuint name = 0;
        glCreateFramebuffers(1, &name);
        drawFramebuffer_ = MakeGlName(name);
        targetsChanged_ = true;
    }
    const GLuint framebuffer = drawFramebuffer_.name;
    if (targetsChanged_) {
        GLenum drawBuffers[kMaxRenderTargets];
        // All slots are attached, empty ones with texture 0, so a target unbound since the last
        // draw is also detached from the framebuffer.
        for (uint32_t slot = 0; slot < kMaxRenderTargets; ++slot) {
            const RenderTargetView* view = renderTargets_[slot];
            glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0 + slot, view ? view->Texture()->GlTexture() : 0,
                                      view ? static_cast<GLint>(view->MipSlice()) : 0);
            drawBuffers[slot] = view ? GL_COLOR_ATTACHMENT0 + slot : GL_NONE;
        }
        glNamedFramebufferDrawBuffers(framebuffer, kMaxRenderTargets, drawBuffers);
        // Both depth attachment points are cleared before the view's own one is set, so switching
        // between a depth-only and a depth-stencil view leaves no stale attachment.
        glNamedFramebufferTexture(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
        glNamedFramebufferTexture(framebuffer, GL_DEPTH_ATTACHMENT, 0, 0);
        if (depthView_) {
            glNamedFramebufferTexture(framebuffer,
                                      depthView_->HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                      depthView_->Texture()->GlTexture(), static_cast<GLint>(depthView_->MipSlice()));
        }
        // The bound views keep their textures alive, so the answer holds
        // until the targets change.
        applied_.targetsComplete =
            glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The completeness answer is cached in applied_ and reused by every draw until the targets
        // change again.
        targetsChanged_ = false;
    }
    // Incomplete targets refuse the draw before anything is bound.
    if (!applied_.targetsComplete) return false;
    // The bind is skipped when the cached name already matches the framebuffer.
    if (applied_.framebuffer != framebuffer) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        applied_.framebuffer = framebuffer;
    }
    return true;
}

void Context::ApplyViewportsAndScissors(uint32_t targetHeight, bool backBuffer)
{
    AppliedState& a = applied_;
    // Only the bound entries are compared, so entries beyond the counts left over from earlier
    // calls never force a restate.
    if (a.viewportsKnown && a.targetHeight == targetHeight && a.backBufferViewports == backBuffer &&
        a.viewportCount == viewportCount_ && a.scissorCount == scissorCount_ &&
        std::memcmp(a.viewports, viewports_, sizeof(Viewport) * viewportCount_) == 0 &&
        std::memcmp(a.scissors, scissors_, sizeof(Rect) * scissorCount_) == 0)
        return;
    for (uint32_t index = 0; index < viewportCount_; ++index) {
        const Viewport& v = viewports_[index];
        const GlRect rect = ToGlRect(v.TopLeftX, v.TopLeftY, v.Width, v.Height, targetHeight, backBuffer);
        // Negative widths or heights from ToGlRect are clamped to 0 before reaching GL.
        glViewportIndexedf(index, rect.x, rect.y, std::max(rect.width, 0.0f), std::max(rect.height, 0.0f));
        glDepthRangeIndexed(index, v.MinDepth, v.MaxDepth);
    }
    for (uint32_t index = 0; index < scissorCount_; ++index) {
        const Rect& r = scissors_[index];
        // A rectangle with right below left or bottom above top becomes an empty scissor rather
        // than a negative size.
        const float width = static_cast<float>(std::max(r.right - r.left, 0));
        const float height = static_cast<float>(std::max(r.bottom - r.top, 0));
        const GlRect rect = ToGlRect(static_cast<float>(r.left), static_cast<float>(r.top), width, height,
                                     targetHeight, backBuffer);
        glScissorIndexed(index, static_cast<GLint>(rect.x), static_cast<GLint>(rect.y), static_cast<GLsizei>(width),
                         static_cast<GLsizei>(height));
    }
    a.viewportsKnown = true;
    a.targetHeight = targetHeight;
    a.backBufferViewports = backBuffer;
    a.viewportCount = viewportCount_;
    a.scissorCount = scissorCount_;
    std::copy_n(viewports_, viewportCount_, a.viewports);
    std::copy_n(scissors_, scissorCount_, a.scissors);
}

namespace {

template <class T>
bool SameBytes(const T& a, const T& b)
{
    // Compares the whole object byte for byte, padding included, so two descriptions equal member
    // by member but different in padding count as different and are merely stated again.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

bool Context::ApplyRecordedOutput(bool colourWrites)
{
    if (!GlReady()) return false;
    Texture2D* target = BoundTargetTexture();
    // Without a target texture or a viewport there is nothing to draw into, and no GL state is
    // touched.
    if (!target || viewportCount_ == 0) return false;
    // Must run before BindTargets: a reset record sets targetsChanged_, so the attachments are
    // redone on the same draw.
    CheckAppliedState();
    if (!BindTargets()) return false;

    // The mip of the first bound colour view wins, else the depth view's, matching the texture
    // BoundTargetTexture returned.
    uint32_t mip = depthView_ ? depthView_->MipSlice() : 0;
    for (RenderTargetView* view : renderTargets_)
        if (view) {
            mip = view->MipSlice();
            break;
        }
    // The target's height at that mip, never below 1: a 600-pixel target at mip 3 gives 75, and a
    // 1-pixel one at mip 2 gives 0, raised to 1.
    const uint32_t height = std::max(target->Desc().Height >> mip, 1u);
    const bool backBuffer = target->IsBackBuffer();
    AppliedState& a = applied_;

    if (!a.originKnown || a.backBufferOrigin != backBuffer) {
        ApplyTargetOrigin(backBuffer);
        a.originKnown = true;
        a.backBufferOrigin = backBuffer;
    }
    // With no rasterizer state bound, the default description is applied and cached like any
    // other.
    const RasterizerDesc rasterizer = rasterizerState_ ? rasterizerState_->Desc() : RasterizerDesc {};
    if (!a.rasterizerKnown || !SameBytes(a.rasterizer, rasterizer)) {
        ApplyRasterizerState(&rasterizer);
        a.rasterizerKnown = true;
        a.rasterizer = rasterizer;
    }
    // Viewports and scissors depend on the target height and on whether it is the back buffer, so
    // they are checked on every draw and restated whenever either changes.
    ApplyViewportsAndScissors(height, backBuffer);
    const DepthStencilDesc depthStencil = depthStencilState_ ? depthStencilState_->Desc() : DepthStencilDesc {};
    if (!a.depthStencilKnown || a.stencilReference != stencilReference_ || !SameBytes(a.depthStencil, depthStencil)) {
        ApplyDepthStencilState(&depthStencil, stencilReference_);
        a.depthStencilKnown = true;
        a.depthStencil = depthStencil;
        a.stencilReference = stencilReference_;
    }
    const BlendDesc blend = blendState_ ? blendState_->Desc() : BlendDesc {};
    // colourWrites is part of the comparison, so a draw with a pixel shader after one without
    // restates the blend group and reopens the colour mask.
    if (!a.blendKnown || a.colourWrites != colourWrites || a.sampleMask != sampleMask_ ||
        std::memcmp(a.blendFactor, blendFactor_, sizeof blendFactor_) != 0 || !SameBytes(a.blend, blend)) {
        ApplyBlendState(&blend, blendFactor_, sampleMask_);
        // Without a pixel shader Direct3D writes no colour.
        if (!colourWrites) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        a.blendKnown = true;
        a.colourWrites = colourWrites;
        a.blend = blend;
        std::copy_n(blendFactor_, 4, a.blendFactor);
        a.sampleMask = sampleMask_;
    }
    // Only set when unknown; a clear unmarks it, which restates it at the next draw.
    if (!a.srgbKnown) {
        glEnable(GL_FRAMEBUFFER_SRGB);
        a.srgbKnown = true;
    }
    return true;
}

bool Context::ApplyOutputState()
{
    // The result is kept but the GL resets below run even when nothing can be drawn.
    const bool ready = ApplyRecordedOutput(true);
    if (GlReady()) {
        // Dear ImGui's renderer sets most of what it needs but not these.
        glBindVertexArray(0);
        glBindProgramPipeline(0);
        glDisable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    }
    // Everything applied above is forgotten, so the context's next draw states its groups again
    // after the other renderer has changed GL.
    ForgetAppliedGlState();
    return ready;
}

}  // namespace gpu
