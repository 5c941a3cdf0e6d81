// The browser platform: the page's keys, the canvas and WebAudio.
#include "platform/web/web_platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <vector>

#include "platform/web/web_keys.h"

namespace vel {
namespace {

// The page's side. The canvas, the message line and the full-screen switch
// are the page's own (web/index.html); the audio state lives on Module so
// that the page and its tests can look at it.

// clang-format off (the formatter does not know JavaScript's operators)
// The picture goes to the screen through WebGL as the game draws it, 16-bit
// 5-6-5, and the graphics card spreads it to the canvas; only where WebGL is
// missing or slow does the page convert it to RGBA for a 2D canvas. Returns 1 for
// WebGL, 2 for the 2D canvas, 0 for no canvas at all.
EM_JS(int, velCanvasReady, (int width, int height), {
  const canvas = document.getElementById('vel-screen');
  if (!canvas) return 0;
  canvas.width = width;
  canvas.height = height;
  // WebGL drawn in software (no graphics card, or one the browser does not
  // trust) costs more than the 2D canvas, chiefly for reading each picture
  // back for the screen: the 2D canvas is used then. A spare canvas asks,
  // since a canvas keeps the first kind of context it gave.
  const attributes = {
    alpha : false,
    antialias : false,
    depth : false,
    stencil : false,
    failIfMajorPerformanceCaveat : true
  };
  const probe = document.createElement('canvas').getContext('webgl', attributes);
  const info = probe ? probe.getExtension('WEBGL_debug_renderer_info') : null;
  const renderer = info ? String(probe.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
  const softwareNames = [ 'swiftshader', 'llvmpipe', 'softpipe', 'software' ];
  const software = !probe || softwareNames.some(function(name) {
    return renderer.toLowerCase().indexOf(name) >= 0;
  });
  if (probe && probe.getExtension('WEBGL_lose_context')) {
    probe.getExtension('WEBGL_lose_context').loseContext();
  }
  Module.velRenderer = renderer;
  const gl = software ? null : canvas.getContext('webgl', attributes);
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
  canvas.addEventListener(
      'webglcontextlost', function(event) { event.preventDefault(); });
  canvas.addEventListener('webglcontextrestored', build);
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
  if (Module.onVelFrame) Module.onVelFrame(Module.velFramesShown);
});

EM_JS(void, velShowFrame, (const void* rgba, int width, int height), {
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  Module.velContext.putImageData(new ImageData(pixels, width, height), 0, 0);
  Module.velFramesShown = (Module.velFramesShown || 0) + 1;
  if (Module.onVelFrame) Module.onVelFrame(Module.velFramesShown);
});

EM_JS(void, velShowMessage, (const char* caption, const char* text), {
  const line = UTF8ToString(caption) + ': ' + UTF8ToString(text);
  console.error(line);
  const box = document.getElementById('vel-message');
  if (box) {
    box.textContent = line;
    box.hidden = false;
  }
});

// Not named like the page's own switch: this glue's functions are globals of
// the page, and a function of the same name would replace the page's.
EM_JS(void, velAskFullScreen, (), {
  if (Module.onVelFullScreen) Module.onVelFullScreen();
});

EM_JS(int, velScreenSize, (int height), { return height ? screen.height : screen.width; });

EM_JS(int, velAudioOpen, (), {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  if (!Module.velAudio) {
    const audio = {context : new Context(), buffers : [], voices : [], started : 0};
    Module.velAudio = audio;
    // Browsers start sound only after a gesture, and phones count only the
    // end of a touch, a click or a key, never the start of a touch. A
    // moment of silence played inside the gesture unlocks the phones that
    // want a sound started there.
    const wake = function() {
      if (audio.context.state != 'running') audio.context.resume().catch(function(){});
      if (!audio.unlocked) {
        audio.unlocked = true;
        const silence = audio.context.createBufferSource();
        silence.buffer = audio.context.createBuffer(1, 1, 22050);
        silence.connect(audio.context.destination);
        silence.start();
      }
    };
    const gestures = [ 'touchend', 'click', 'keydown', 'pointerup' ];
    gestures.forEach(function(type) { window.addEventListener(type, wake, true); });
    // Back from the background (another app, a locked phone), the sound
    // goes on where the browser had suspended or interrupted it.
    const back = function() {
      if (document.visibilityState == 'visible' && audio.context.state != 'running') {
        audio.context.resume().catch(function(){});
      }
    };
    document.addEventListener('visibilitychange', back);
    window.addEventListener('pageshow', back);
    window.addEventListener('focus', back);
  }
  return 1;
});

EM_JS(void, velAudioClose, (), {
  const audio = Module.velAudio;
  if (!audio) return;
  for (const voice of audio.voices) {
    if (voice) voice.stop();
  }
  audio.voices = [];
});

// Decoded once, in the background; a clip asked to play before its sound is
// ready stays silent that once.
EM_JS(void, velAudioDecode, (int clip, const void* bytes, int size, const char* name), {
  const audio = Module.velAudio;
  const copy = HEAPU8.slice(bytes, bytes + size).buffer;
  const file = UTF8ToString(name);
  audio.context.decodeAudioData(copy).then(
      function(buffer) { audio.buffers[clip] = buffer; },
      function(error) { console.error('Vel: cannot decode ' + file + ': ' + error); });
});

EM_JS(void, velAudioPlay, (int clip), {
  const audio = Module.velAudio;
  const old = audio.voices[clip];
  if (old) {
    audio.voices[clip] = null;
    old.stop();
  }
  const buffer = audio.buffers[clip];
  if (!buffer) return;
  const voice = audio.context.createBufferSource();
  voice.buffer = buffer;
  voice.connect(audio.context.destination);
  voice.onended = function() {
    if (audio.voices[clip] == voice) audio.voices[clip] = null;
  };
  audio.voices[clip] = voice;
  voice.start();
  audio.started++;
  audio.last = clip;
});

EM_JS(void, velAudioStop, (int clip), {
  const audio = Module.velAudio;
  const voice = audio.voices[clip];
  if (!voice) return;
  audio.voices[clip] = null;
  voice.stop();
});

EM_JS(int, velAudioPlaying, (int clip), { return Module.velAudio.voices[clip] ? 1 : 0; });

// clang-format on

bool swallowEnterUp = false;

EM_BOOL onKeyEvent(int type, const EmscriptenKeyboardEvent* event, void* user) {
  auto* windows = static_cast<WebWindows*>(user);
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  const uint32_t code = virtualKeyForDom(event->key, event->code);
  // Alt+Enter switches full screen, as on the desktop, and is no key of the
  // game's.
  if (code == vk::kEnter) {
    if (down && event->altKey) {
      if (!event->repeat) velAskFullScreen();
      swallowEnterUp = true;
      return EM_TRUE;
    }
    if (!down && swallowEnterUp) {
      swallowEnterUp = false;
      return EM_TRUE;
    }
  }
  if (code == 0 || event->metaKey) return EM_FALSE;
  windows->onKey(down, code);
  // The page does not scroll on arrows and space, nor reload on F5; the
  // browser keeps its shortcuts with Ctrl or Alt.
  const bool shortcut = (event->ctrlKey || event->altKey) && code != vk::kCtrl &&
                        code != vk::kAlt && code != vk::kLetterT;
  return shortcut ? EM_FALSE : EM_TRUE;
}

EM_BOOL onBlurEvent(int, const EmscriptenFocusEvent*, void* user) {
  static_cast<WebWindows*>(user)->onBlur();
  return EM_FALSE;
}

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
  const char* target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(target, this, EM_TRUE, onKeyEvent);
  emscripten_set_keyup_callback(target, this, EM_TRUE, onKeyEvent);
  emscripten_set_blur_callback(target, this, EM_TRUE, onBlurEvent);
}

WebWindows::~WebWindows() {
  const char* target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_blur_callback(target, nullptr, EM_TRUE, nullptr);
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
  if (!webGl_) rgba_.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0xFF000000u);
  opened_ = true;
  return kOk;
}

Result WebPresenter::present(const uint16_t* pixels) {
  if (!opened_) return kSurfaceLost;
  if (webGl_) {
    velShowFrame565(pixels, kScreenWidth, kScreenHeight);
    return kOk;
  }
  const size_t count = rgba_.size();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    const uint32_t r = (p >> 11) & 0x1F;
    const uint32_t g = (p >> 5) & 0x3F;
    const uint32_t b = p & 0x1F;
    // Bytes R, G, B, A in memory: the canvas's order.
    rgba_[i] = 0xFF000000u | (((b << 3) | (b >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
               ((r << 3) | (r >> 2));
  }
  velShowFrame(rgba_.data(), kScreenWidth, kScreenHeight);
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
