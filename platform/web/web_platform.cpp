// The browser platform: the page's keys, the canvas and WebAudio, through
// the game's side of the page (web/host.js).
#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/web/web_keys.h"

namespace vel {
namespace {

// The game's side of the page (web/host.js) holds the canvas it draws on,
// the page's choice of WebGL, the screen's size and the sound's messages to
// the page, on Module: the same whether the game runs in a worker of its own
// or on the page itself, where a browser cannot give a worker the canvas.

// clang-format off (the formatter does not know JavaScript's operators)
// The picture goes to the screen through WebGL as the game draws it, 16-bit
// 5-6-5, and the graphics card spreads it to the canvas; only where WebGL is
// missing or slow (the page finds out) is it converted to RGBA for a 2D
// canvas. Returns 1 for WebGL, 2 for the 2D canvas, 0 for no canvas at all.
EM_JS(int, velCanvasReady, (int width, int height), {
  const canvas = Module.velCanvas;
  if (!canvas) return 0;
  canvas.width = width;
  canvas.height = height;
  const attributes = {alpha : false, antialias : false, depth : false, stencil : false};
  const gl = Module.velUseGl ? canvas.getContext('webgl', attributes) : null;
  if (!gl) {
    Module.velContext = canvas.getContext('2d', {alpha : false});
    return Module.velContext ? 2 : 0;
  }
  // Everything the GPU holds, made again after a lost context comes back.
  const build = function() {
    const shader = function(type, text) {
      const made = gl.createShader(type);
      gl.shaderSource(made, text);
      gl.compileShader(made);
      return made;
    };
    const program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER,
                                    'attribute vec2 p; varying vec2 t;' +
                                        'void main() { t = vec2(p.x + 1.0, 1.0 - p.y) * 0.5;' +
                                        ' gl_Position = vec4(p, 0.0, 1.0); }'));
    gl.attachShader(
        program,
        shader(gl.FRAGMENT_SHADER, 'precision mediump float; varying vec2 t; uniform sampler2D s;' +
                                       'void main() { gl_FragColor = texture2D(s, t); }'));
    gl.linkProgram(program);
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([ -1, -1, 1, -1, -1, 1, 1, 1 ]),
                  gl.STATIC_DRAW);
    const at = gl.getAttribLocation(program, 'p');
    gl.enableVertexAttribArray(at);
    gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    // Square game pixels: the canvas is scaled by the page with nearest
    // sampling, and the texture maps one to one onto the canvas.
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 2);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, width, height, 0, gl.RGB, gl.UNSIGNED_SHORT_5_6_5,
                  null);
    gl.viewport(0, 0, width, height);
  };
  build();
  if (canvas.addEventListener) {
    canvas.addEventListener(
        'webglcontextlost', function(event) { event.preventDefault(); });
    canvas.addEventListener(
        'webglcontextrestored', function() {
          build();
          Module.velRedraw = true;
        });
  }
  Module.velGl = gl;
  return 1;
});

EM_JS(void, velShowFrame565, (const void* pixels, int width, int height), {
  const gl = Module.velGl;
  if (!gl.isContextLost()) {
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGB, gl.UNSIGNED_SHORT_5_6_5,
                     HEAPU16.subarray(pixels >> 1, (pixels >> 1) + width * height));
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }
  Module.velFramesShown = (Module.velFramesShown || 0) + 1;
  if (Module.velFramesShown == 1 && Module.onVelFirstFrame) Module.onVelFirstFrame();
});

EM_JS(void, velShowFrame, (const void* rgba, int width, int height), {
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  Module.velContext.putImageData(new ImageData(pixels, width, height), 0, 0);
  Module.velFramesShown = (Module.velFramesShown || 0) + 1;
  if (Module.velFramesShown == 1 && Module.onVelFirstFrame) Module.onVelFirstFrame();
});

// The game's picture has not changed since the last frame: the canvas keeps
// showing it, unless it must be drawn again (a WebGL context came back
// empty). Returns 1 when the canvas still shows it.
EM_JS(int, velKeepPicture, (), {
  if (Module.velRedraw) {
    Module.velRedraw = false;
    return 0;
  }
  Module.velFramesShown++;
  return 1;
});

EM_JS(void, velShowMessage, (const char* caption, const char* text),
      { Module.onVelMessage(UTF8ToString(caption) + ': ' + UTF8ToString(text)); });

EM_JS(int, velScreenSize, (int height), { return Module.velScreen[height ? 1 : 0]; });

// The sound plays on the page (WebAudio is there only); host.js passes the
// calls on and knows which clips play.
EM_JS(int, velAudioOpen, (), { return Module.velSound.open() ? 1 : 0; });

EM_JS(void, velAudioClose, (), { Module.velSound.close(); });

// Decoded once, in the background; a clip asked to play before its sound is
// ready stays silent that once.
EM_JS(void, velAudioDecode, (int clip, const void* bytes, int size, const char* name), {
  Module.velSound.decode(clip, HEAPU8.slice(bytes, bytes + size).buffer, UTF8ToString(name));
});

EM_JS(void, velAudioPlay, (int clip), { Module.velSound.play(clip); });

EM_JS(void, velAudioStop, (int clip), { Module.velSound.stop(clip); });

EM_JS(int, velAudioPlaying, (int clip), { return Module.velSound.playing(clip) ? 1 : 0; });

// clang-format on

// The window the page's keys go to (there is one at a time).
WebWindows* keyTarget = nullptr;

class WebClip : public SoundClip {
 public:
  explicit WebClip(int number) : number_(number) {}
  bool isPlaying() override { return velAudioPlaying(number_) != 0; }
  void stop() override { velAudioStop(number_); }
  // Every play starts the effect from its first sample.
  void rewind() override {}
  Result play(uint32_t, uint32_t) override {
    velAudioPlay(number_);
    return kOk;
  }

 private:
  int number_;
};

}  // namespace

WebWindows::WebWindows() {
  keyTarget = this;
}

WebWindows::~WebWindows() {
  if (keyTarget == this) keyTarget = nullptr;
}

bool WebWindows::createWindow(const char*, int, int) {
  if (exists_) return false;
  exists_ = true;
  pending_.clear();
  return true;
}

void WebWindows::destroyWindow() {
  exists_ = false;
  pending_.clear();
}

void WebWindows::showWindow(bool) {}

void WebWindows::onKey(bool down, uint32_t virtualKey) {
  if (!exists_) return;
  held_[virtualKey & 0xFF] = down;
  pending_.push_back(KeyEvent{down, virtualKey});
}

void WebWindows::onBlur() {
  for (uint32_t code = 0; code < 256; ++code) {
    if (held_[code]) onKey(false, code);
  }
}

void WebWindows::pumpInput(WindowSystem& queue) {
  for (const KeyEvent& e : pending_) queue.postKey(e.down, e.code);
  pending_.clear();
}

void WebWindows::messageBox(const char* text, const char* caption, uint32_t) {
  velShowMessage(caption != nullptr ? caption : "", text != nullptr ? text : "");
}

int WebWindows::systemMetric(int index) const {
  switch (index) {
    case metric::kScreenWidth:
      return velScreenSize(0);
    case metric::kScreenHeight:
      return velScreenSize(1);
    default:
      return windowFrameMetric(index);
  }
}

Result WebPresenter::open(int32_t, int32_t, int32_t) {
  const int kind = velCanvasReady(kScreenWidth, kScreenHeight);
  if (kind == 0) return kNoDisplay;
  webGl_ = kind == 1;
  shown_.clear();
  if (!webGl_ && colours_.empty()) {
    rgba_.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0xFF000000u);
    // Every 16-bit colour once, as the canvas takes it: a look-up per pixel
    // is about twice as fast as widening each one.
    colours_.resize(0x10000);
    for (uint32_t p = 0; p < 0x10000; ++p) {
      const uint32_t r = (p >> 11) & 0x1F;
      const uint32_t g = (p >> 5) & 0x3F;
      const uint32_t b = p & 0x1F;
      // Bytes R, G, B, A in memory: the canvas's order.
      colours_[p] = 0xFF000000u | (((b << 3) | (b >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
                    ((r << 3) | (r >> 2));
    }
  }
  opened_ = true;
  return kOk;
}

Result WebPresenter::present(const uint16_t* pixels) {
  if (!opened_) return kSurfaceLost;
  // A picture like the last one (the title, a level's card: most of their
  // frames) is not handed to the browser again; for the browser a frame
  // without drawing costs nearly nothing.
  const size_t count = static_cast<size_t>(kScreenWidth) * kScreenHeight;
  if (shown_.size() == count && std::equal(shown_.begin(), shown_.end(), pixels) &&
      velKeepPicture() != 0) {
    return kOk;
  }
  shown_.assign(pixels, pixels + count);
  if (webGl_) {
    velShowFrame565(pixels, kScreenWidth, kScreenHeight);
    return kOk;
  }
  const uint32_t* colours = colours_.data();
  uint32_t* rgba = rgba_.data();
  for (size_t i = 0; i < count; ++i) rgba[i] = colours[pixels[i]];
  velShowFrame(rgba, kScreenWidth, kScreenHeight);
  return kOk;
}

Result WebSound::initialize(int32_t, int32_t, int32_t, int32_t) {
  release();
  if (velAudioOpen() == 0) return kNoSoundDevice;
  opened_ = true;
  return kOk;
}

Result WebSound::createClip(std::unique_ptr<SoundClip>& slot, const char* fileName, uint32_t,
                            uint32_t) {
  if (!opened_) return kNoSoundDevice;
  const Result checked = checkWaveFile(fileName, nullptr);
  if (failed(checked)) return checked;
  std::FILE* file = std::fopen(fileName, "rb");
  if (file == nullptr) return kFail;
  std::vector<unsigned char> bytes;
  unsigned char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  std::fclose(file);
  const int number = clips_++;
  velAudioDecode(number, bytes.data(), static_cast<int>(bytes.size()), fileName);
  slot = std::make_unique<WebClip>(number);
  return kOk;
}

void WebSound::release() {
  if (opened_) velAudioClose();
  opened_ = false;
}

}  // namespace vel

extern "C" {

// A key went down or up on the page (key and code as the browser names
// them); the page has already taken Alt+Enter and keys with the Meta key.
EMSCRIPTEN_KEEPALIVE void vel_key(int down, const char* key, const char* code) {
  const uint32_t virtualKey = vel::virtualKeyForDom(key, code);
  if (vel::keyTarget != nullptr && virtualKey != 0) vel::keyTarget->onKey(down != 0, virtualKey);
}

// The page lost the keyboard.
EMSCRIPTEN_KEEPALIVE void vel_blur() {
  if (vel::keyTarget != nullptr) vel::keyTarget->onBlur();
}

}  // extern "C"
