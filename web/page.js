// The page around the game: loading, the picture's size, full screen, help,
// touch controls, gamepads, the name field, the sound, and the replay entry.
// Its words are in words.js (velWords), in the game's German or in English.
// The game itself (game.js, run by host.js in a worker of its own where the
// browser allows) hears only key events, whatever the player touched, and
// the page does nothing for a frame: the worker draws on the canvas itself.
'use strict';
(() => {
  const $ = id => document.getElementById(id);
  const stage = $('vel-stage');
  const canvas = $('vel-screen');
  const touch = $('vel-touch');
  const pad = $('vel-pad');
  const nameField = $('vel-name');
  const params = new URLSearchParams(location.search);
  const replay = params.get('replay');
  const demo = params.get('demo');
  const storage = (() => {
    try {
      return window.localStorage;
    } catch (error) {
      return null;  // storage turned off: the choice holds for this visit
    }
  })();

  const say = velWords.say;
  velWords.apply(document);

  // What the page has to say, in its own box: in the middle of a page
  // without a picture, at the bottom (at: 'end') where the picture's middle
  // holds the game's own words; with a button where one is given.
  function showMessage(text, {at = '', button = null, label = 'watchAgain'} = {}) {
    const box = $('vel-message');
    $('vel-message-text').textContent = text;
    box.dataset.at = at;
    const again = $('vel-again');
    again.textContent = say(label);
    again.hidden = button === null;
    again.onclick = button;
    box.hidden = false;
  }

  // ---- Keys. Everything on the page reaches the game as the key events a
  // keyboard would send; the game's own key handling does the rest.
  const keys = {
    left: {key: 'ArrowLeft', code: 'ArrowLeft'},
    right: {key: 'ArrowRight', code: 'ArrowRight'},
    up: {key: 'ArrowUp', code: 'ArrowUp'},
    down: {key: 'ArrowDown', code: 'ArrowDown'},
    space: {key: ' ', code: 'Space'},
    enter: {key: 'Enter', code: 'Enter'},
    f5: {key: 'F5', code: 'F5'},
  };
  const send = (down, init) => window.dispatchEvent(new KeyboardEvent(down ? 'keydown' : 'keyup',
    Object.assign({bubbles: true, cancelable: true}, init)));
  // A key held by the pad and a gamepad at once goes down with the first and
  // up with the last, as on the desktop.
  const holders = {};
  function hold(name, down) {
    const count = holders[name] || 0;
    holders[name] = Math.max(0, count + (down ? 1 : -1));
    if (down && count === 0) send(true, keys[name]);
    if (!down && count === 1) send(false, keys[name]);
  }
  const tap = name => { hold(name, true); hold(name, false); };

  // Every key event on the page, real or sent by the page, goes to the game
  // (which maps it to its own keys), except Alt+Enter, which switches full
  // screen as on the desktop, and keys with the Meta key, the system's.
  // Only keys the game knows are kept from the browser (no scrolling on
  // arrows and space, no reload on F5), and those with Ctrl or Alt stay the
  // browser's shortcuts.
  const kNamedKeys = new Set(['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown', ' ', 'Enter', 'Escape',
    'Backspace', 'Tab', 'Shift', 'Control', 'Alt', 'Pause', 'CapsLock', 'PageUp', 'PageDown', 'End', 'Home',
    'Insert', 'Delete', 'NumLock', 'ScrollLock']);
  function gameKnows(key, code) {
    if (/^Numpad([0-9]|Multiply|Add|Subtract|Decimal|Divide|Enter)$/.test(code)) return true;
    if (kNamedKeys.has(key) || /^F([1-9]|1[0-2])$/.test(key)) return true;
    if ([...key].length !== 1 && key !== 'Dead') return false;
    return /^[A-Za-z0-9;=,./`[\]\\'-]$/.test(key) ||
      /^(Key[A-Z]|Digit[0-9]|Semicolon|Equal|Comma|Minus|Period|Slash|Backquote|BracketLeft|Backslash|BracketRight|Quote|IntlBackslash)$/.test(code);
  }
  let swallowEnterUp = false;
  function onKey(event) {
    const down = event.type === 'keydown';
    // A page has no "quit": Escape closes the help or leaves full screen,
    // and never reaches the game, except to stop a demo being watched.
    if (event.key === 'Escape' && (helpOpen() || tableOpen() || document.fullscreenElement || demo === null)) {
      if (down && !event.repeat) {
        if (helpOpen()) closeHelp();
        else if (tableOpen()) closeTable();
        else if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      }
      event.preventDefault();
      return;
    }
    // While the help or the table is open the game waits, and its keys are
    // theirs.
    if (helpOpen() || tableOpen()) return;
    // Tab moves the focus to the corner's buttons, as on any page (the game
    // has no use for it but to fast-forward a demo), and Enter or Space
    // presses the one in focus.
    if (event.key === 'Tab' && demo === null && !event.altKey && !event.ctrlKey) return;
    if ((event.key === 'Enter' || event.key === ' ') && document.activeElement &&
        document.activeElement.closest && document.activeElement.closest('#vel-corner')) return;
    if (event.key === 'Enter' || event.code === 'NumpadEnter') {
      if (down && event.altKey) {
        if (!event.repeat) toggleFullScreen();
        swallowEnterUp = true;
        event.preventDefault();
        return;
      }
      if (!down && swallowEnterUp) {
        swallowEnterUp = false;
        event.preventDefault();
        return;
      }
    }
    const key = String(event.key || '');
    const code = String(event.code || '');
    if (event.metaKey || !gameKnows(key, code)) return;
    toGame({key: [down ? 1 : 0, key, code]});
    const own = key === 'Control' || key === 'Alt' || /^t$/i.test(key) || code === 'KeyT';
    if (!((event.ctrlKey || event.altKey) && !own)) event.preventDefault();
  }
  window.addEventListener('keydown', onKey, true);
  window.addEventListener('keyup', onKey, true);
  // The page lost the keyboard: the game lets go of every key.
  window.addEventListener('blur', () => toGame({blur: true}));

  // ---- Which screen the game is on (0 title, 1 playing, 2 name prompt).
  let screenNow = -1;

  // ---- The picture's size.
  const wholeBox = $('vel-whole');
  let wholeOnly = storage !== null && storage.getItem('vel-whole-pixels') === 'yes';
  wholeBox.checked = wholeOnly;
  wholeBox.addEventListener('change', () => {
    wholeOnly = wholeBox.checked;
    if (storage !== null) storage.setItem('vel-whole-pixels', wholeOnly ? 'yes' : 'no');
    layout();
  });

  let touchShown = false;

  // The largest size of the picture in a width x height box: a whole factor
  // of device pixels where that fills the box well (or where the player
  // asked for whole pixels only), otherwise just what fits, sampled nearest.
  function scaleFor(width, height) {
    const fit = Math.min(width / 640, height / 480);
    const dpr = window.devicePixelRatio || 1;
    const whole = Math.floor(fit * dpr + 1e-6);
    if (whole >= 1 && (wholeOnly || whole / (fit * dpr) >= 0.85)) return whole / dpr;
    return fit;
  }

  // The touch controls' sizes in CSS px (every one at least 44, a finger's
  // width), the gap kept between them and around them, and the room the
  // help and full-screen buttons take in the top right corner.
  const kPad = 150;
  const kStart = 80;
  const kEnter = [80, 52];
  const kSound = [64, 48];
  const kGap = 8;
  const kCornerWidth = 100;
  const kCornerHeight = 56;
  // The column of Start, Enter and sound above one another, bottom up.
  const kColumnWidth = kStart + 3 * kGap;
  const kColumnHeight = kStart + kEnter[1] + kSound[1] + 3 * kGap;
  // Beside the picture: the pad on its left, the buttons on its right.
  const kSideLeft = kPad + 2 * kGap;
  // Below the picture: the pad at the left, the buttons to its right, in
  // two columns where the screen is wide enough, else in one.
  const kTwoColumns = kSideLeft + kStart + kEnter[0] + 3 * kGap;
  const kBelowTwo = kPad + 2 * kGap;
  const kBelowOne = kColumnHeight + kGap;
  // Where giving the controls room of their own would leave the picture
  // smaller than this share of the screen's, they lie over its corners.
  const kRoomWorth = 0.7;

  // Where the picture and the touch controls go in a width x height page:
  // {place: 'side' | 'below' | 'over', box: the picture's room, controls:
  // name -> [left, top, width, height]}. Pure, so that a test can walk it
  // through every size.
  function arrange(width, height, touch) {
    const full = {x: 0, y: 0, width, height};
    if (!touch) return {place: 'none', box: full, controls: {}};
    const twoColumns = width >= kTwoColumns;
    const belowRoom = twoColumns ? kBelowTwo : kBelowOne;
    const fit = (w, h) => Math.max(0, Math.min(w / 640, h / 480));
    const sides = fit(width - kSideLeft - kColumnWidth, height);
    const below = fit(width, height - belowRoom);
    let place = 'over';
    let box = full;
    if (Math.max(sides, below) >= kRoomWorth * fit(width, height)) {
      if (sides >= below) {
        place = 'side';
        box = {x: kSideLeft, y: 0, width: width - kSideLeft - kColumnWidth, height};
      } else {
        place = 'below';
        // Above the picture the corner buttons' row, where that costs the
        // picture nothing (a tall phone).
        const top = height - belowRoom - kCornerHeight >= width * 0.75 ? kCornerHeight : 0;
        box = {x: 0, y: top, width, height: height - belowRoom - top};
      }
    }
    const bottom = height - kGap;
    const right = width - kGap;
    const controls = {pad: [kGap, bottom - kPad, kPad, kPad]};
    const column = (x, base) => {
      controls.space = [x + (kColumnWidth - 2 * kGap - kStart) / 2, base - kStart, kStart, kStart];
      controls.enter = [x + (kColumnWidth - 2 * kGap - kEnter[0]) / 2, base - kStart - kGap - kEnter[1], ...kEnter];
      controls.f5 = [x + (kColumnWidth - 2 * kGap - kSound[0]) / 2, controls.enter[1] - kGap - kSound[1], ...kSound];
    };
    if (place === 'below' && twoColumns) {
      controls.space = [right - kStart, bottom - kStart, kStart, kStart];
      const x = controls.space[0] - kGap - kEnter[0];
      controls.enter = [x, bottom - kEnter[1], ...kEnter];
      controls.f5 = [x + (kEnter[0] - kSound[0]) / 2, controls.enter[1] - kGap - kSound[1], ...kSound];
    } else {
      column(right - kColumnWidth + 2 * kGap, bottom);
    }
    return {place, box, controls};
  }

  function layout() {
    const width = stage.clientWidth;
    const height = stage.clientHeight;
    const {place, box, controls} = arrange(width, height, touchShown);
    const scale = scaleFor(box.width, box.height);
    const dpr = window.devicePixelRatio || 1;
    const w = 640 * scale;
    const h = 480 * scale;
    // On whole device pixels, so that a whole factor stays crisp.
    const left = Math.round((box.x + (box.width - w) / 2) * dpr) / dpr;
    const top = Math.round((box.y + (box.height - h) / 2) * dpr) / dpr;
    Object.assign(canvas.style, {left: left + 'px', top: top + 'px', width: w + 'px', height: h + 'px'});
    touch.dataset.place = place;
    for (const [name, [x, y, cw, ch]] of Object.entries(controls)) {
      const element = name === 'pad' ? pad : touch.querySelector(`button[data-vel-key=${name}]`);
      Object.assign(element.style, {left: x + 'px', top: y + 'px', width: cw + 'px', height: ch + 'px'});
    }
    // The name field below the game's own prompt, which ends at row 352 of
    // the picture, over the title picture's plain water.
    const nameBox = nameField.parentElement.style;
    nameBox.left = left + 'px';
    nameBox.width = w + 'px';
    nameBox.top = (top + h * (360 / 480)) + 'px';
    nameBox.height = (h * (112 / 480)) + 'px';
  }
  window.velLayout = arrange;
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);

  // ---- Touch controls: shown after a touch, hidden after a key or a
  // gamepad, back with the next touch.
  function showTouch(shown) {
    if (shown === touchShown) return;
    touchShown = shown;
    touch.hidden = !shown;
    layout();
    // The title names the Start button instead of the space bar.
    if (replay === null && demo === null) velGame.call('vel_touch', null, ['number'], [shown ? 1 : 0]);
  }
  window.addEventListener('pointerdown', event => {
    if (event.pointerType === 'touch') showTouch(true);
  }, true);
  window.addEventListener('keydown', event => {
    // Keys the page sends itself, and the name field's, say nothing about a keyboard.
    if (event.isTrusted && event.target !== nameField) showTouch(false);
  }, true);

  // The pad: eight directions from where the thumb is against its middle;
  // the thumb may slide from one direction to the next without lifting.
  const padHeld = new Set();
  let padPointer = null;
  function padSet(wanted) {
    for (const name of [...padHeld]) {
      if (!wanted.has(name)) {
        padHeld.delete(name);
        hold(name, false);
      }
    }
    for (const name of wanted) {
      if (!padHeld.has(name)) {
        padHeld.add(name);
        hold(name, true);
      }
    }
    for (const part of pad.querySelectorAll('[data-vel-key]')) {
      part.classList.toggle('held', padHeld.has(part.dataset.velKey));
    }
  }
  function padAim(event) {
    const rect = pad.getBoundingClientRect();
    const dx = event.clientX - (rect.left + rect.width / 2);
    const dy = event.clientY - (rect.top + rect.height / 2);
    const wanted = new Set();
    // A small middle where nothing is held.
    if (Math.hypot(dx, dy) < rect.width * 0.12) return wanted;
    // Eight sectors of 45 degrees: a diagonal holds both of its arrows.
    const sector = (Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) + 8) % 8;
    if (sector === 7 || sector === 0 || sector === 1) wanted.add('right');
    if (sector >= 3 && sector <= 5) wanted.add('left');
    if (sector >= 1 && sector <= 3) wanted.add('down');
    if (sector >= 5 && sector <= 7) wanted.add('up');
    return wanted;
  }
  pad.addEventListener('pointerdown', event => {
    event.preventDefault();
    if (padPointer !== null) return;
    padPointer = event.pointerId;
    pad.setPointerCapture(event.pointerId);
    padSet(padAim(event));
  });
  pad.addEventListener('pointermove', event => {
    if (event.pointerId === padPointer) padSet(padAim(event));
  });
  const padLift = event => {
    if (event.pointerId !== padPointer) return;
    padPointer = null;
    padSet(new Set());
  };
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) pad.addEventListener(type, padLift);

  // The buttons: held while touched, each touch on its own.
  for (const button of touch.querySelectorAll('button[data-vel-key]')) {
    const pointers = new Set();
    const name = button.dataset.velKey;
    button.addEventListener('pointerdown', event => {
      event.preventDefault();
      button.setPointerCapture(event.pointerId);
      if (pointers.size === 0) {
        hold(name, true);
        button.classList.add('held');
      }
      pointers.add(event.pointerId);
    });
    const lift = event => {
      if (!pointers.delete(event.pointerId) || pointers.size > 0) return;
      hold(name, false);
      button.classList.remove('held');
    };
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(type, lift);
  }

  // A tap on the picture on the title screen starts a game, as Space does.
  let tapStart = null;
  canvas.addEventListener('pointerdown', event => {
    // Held, so that the lift comes here even if the picture moves meanwhile
    // (the first touch brings the touch controls in).
    canvas.setPointerCapture(event.pointerId);
    tapStart = {x: event.clientX, y: event.clientY};
  });
  canvas.addEventListener('pointerup', event => {
    const start = tapStart;
    tapStart = null;
    if (start === null || screenNow !== 0) return;
    if (Math.hypot(event.clientX - start.x, event.clientY - start.y) < 20) tap('space');
  });

  // No zooming, scrolling or long-press menus on the game: pinches and
  // double taps are the game's touches. (touch-action in the style sheet
  // does this where it is known.)
  document.addEventListener('gesturestart', event => event.preventDefault());
  document.addEventListener('dblclick', event => event.preventDefault());
  document.addEventListener('contextmenu', event => {
    if (event.target !== nameField) event.preventDefault();
  });

  // ---- Gamepads, polled at every animation frame once one is there: the desktop's mapping
  // (standard layout: D-pad 12-15, A 0, Back 8, Start 9, left stick axes 0
  // and 1); a stick direction counts from a good push and lets go near the
  // middle.
  // Y (3) opens and closes the highscore table; while the table or the help
  // is open, the D-pad or stick moves between its buttons and links, A or
  // Start presses one, and Back closes it.
  const kButtons = [[12, 'up'], [13, 'down'], [14, 'left'], [15, 'right'], [0, 'space'], [9, 'enter'], [8, 'f5'],
    [3, 'table']];
  const kPush = 16000 / 32767;
  const kRelease = 12000 / 32767;
  const padsHeld = new Map();  // gamepad index -> Map(input -> key name)
  // Polled only after the browser said a gamepad is there (it says so at the
  // gamepad's first button press): even one look asks the browser to watch
  // for gamepads from then on, at a cost with none attached.
  let polling = false;
  const gamepads = () => (navigator.getGamepads ? Array.from(navigator.getGamepads() || []) : [])
    .filter(gamepad => gamepad && gamepad.connected !== false);
  function startPolling() {
    if (polling) return;
    polling = true;
    requestAnimationFrame(pollGamepads);
  }
  window.addEventListener('gamepadconnected', startPolling);
  function pollGamepads() {
    const found = gamepads();
    const seen = new Set();
    for (const gamepad of found) {
      if (!gamepad || gamepad.connected === false) continue;
      seen.add(gamepad.index);
      if (!padsHeld.has(gamepad.index)) padsHeld.set(gamepad.index, new Map());
      const held = padsHeld.get(gamepad.index);
      let used = false;
      const set = (input, name, down) => {
        if (held.has(input) === down) return;
        if (down) held.set(input, name);
        else held.delete(input);
        used = used || down;
        if (name === 'table') {
          if (down) tableOpen() ? closeTable() : openTable();
        } else if (down && (helpOpen() || tableOpen())) {
          sheetKey(name);
        } else {
          hold(name, down);  // a key let go that was held before a sheet opened goes up
        }
      };
      for (const [index, name] of kButtons) {
        const button = gamepad.buttons[index];
        set('b' + index, name, Boolean(button && (button.pressed || button.value > 0.5)));
      }
      const stick = (axis, negative, positive) => {
        const value = gamepad.axes[axis] || 0;
        // Let go before pressing, so a stick flicked across the middle never
        // holds both ways at once.
        if (-value < kRelease) set('a' + axis + '-', negative, false);
        if (value < kRelease) set('a' + axis + '+', positive, false);
        if (-value >= kPush) set('a' + axis + '-', negative, true);
        if (value >= kPush) set('a' + axis + '+', positive, true);
      };
      stick(0, 'left', 'right');
      stick(1, 'up', 'down');
      if (used) showTouch(false);
    }
    // A gamepad pulled out lets go of what it held.
    for (const [index, held] of padsHeld) {
      if (seen.has(index)) continue;
      for (const name of held.values()) hold(name, false);
      padsHeld.delete(index);
    }
    polling = found.length > 0;
    if (polling) requestAnimationFrame(pollGamepads);
  }

  // A gamepad in the help or the table: the focus moves between the
  // sheet's buttons and links, and the one in focus is pressed.
  function sheetKey(name) {
    const sheet = tableOpen() ? tableSheet : help;
    const stops = [...sheet.querySelectorAll('button, a[href], input')].filter(e => e.offsetParent !== null);
    if (stops.length === 0) return;
    const at = stops.indexOf(document.activeElement);
    if (name === 'up' || name === 'left' || name === 'down' || name === 'right') {
      const step = name === 'up' || name === 'left' ? -1 : 1;
      stops[at < 0 ? 0 : (at + step + stops.length) % stops.length].focus();
    } else if (name === 'space' || name === 'enter') {
      if (at >= 0) stops[at].click();
    } else if (name === 'f5') {
      if (tableOpen()) closeTable();
      else closeHelp();
    }
  }

  // ---- The name prompt: a real text field, so that a phone opens its
  // keyboard. It shows the letters the game has taken (the game tells them,
  // onName). A real key press goes to the game on its own way (and never
  // reaches the field); what a screen keyboard types arrives as text and is
  // sent on as the key presses of its letters. The game takes letters only,
  // seven at most, and Enter ends.
  // What the field shows: the game's letters and those on their way to it.
  let nameShown = '';
  nameField.addEventListener('input', () => {
    const typed = nameField.value;
    const added = typed.startsWith(nameShown) ? typed.slice(nameShown.length) : '';
    for (const character of added) {
      const upper = character.toUpperCase();
      if (!/^[A-Z]$/.test(upper) || nameShown.length >= 7) continue;
      typeKey({key: character, code: 'Key' + upper});
      nameShown += upper;
    }
    nameField.value = nameShown;
  });
  function onName(name) {
    // Letters typed since the game's word are still on their way.
    if (nameShown.length > name.length && nameShown.startsWith(name)) return;
    nameShown = name;
    nameField.value = name;
  }
  function typeKey(init) {
    send(true, init);
    send(false, init);
  }
  nameField.form.addEventListener('submit', event => {
    event.preventDefault();
  });

  function onScreen(screen) {
    screenNow = screen;
    // The word that a table game has begun goes once the play does.
    if (screen === 1 && window.velTableGame && window.velTableGame.state === 'started') $('vel-message').hidden = true;
    const prompt = screen === 2;
    nameField.parentElement.hidden = !prompt;
    document.body.dataset.screen = ['title', 'playing', 'name'][screen];
    if (prompt) {
      nameShown = '';
      nameField.value = '';
      nameField.focus({preventScroll: true});
    } else if (document.activeElement === nameField) {
      nameField.blur();
    }
  }

  // ---- Full screen: the whole page, so that its buttons stay at hand.
  // The button and Alt+Enter (through the game's keys) both come here.
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    const root = document.documentElement;
    const request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!request) return;
    Promise.resolve(request.call(root, {navigationUI: 'hide'}))
      .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
      .catch(() => {});  // a phone without orientation lock keeps its own
  }
  const full = $('vel-full');
  full.addEventListener('click', () => { toggleFullScreen(); full.blur(); });
  if (!(document.documentElement.requestFullscreen || document.documentElement.webkitRequestFullscreen)) {
    full.hidden = true;
  }

  // ---- Help. While it is open the game waits: no frame runs and no key
  // reaches it (keys held when it opened are let go), and it goes on where
  // it was when the help closes.
  const help = $('vel-help');
  function helpOpen() {
    return !help.hidden;
  }
  function pauseGame(paused) {
    if (paused) toGame({blur: true});
    velGame.call('vel_pause', null, ['number'], [paused ? 1 : 0]);
  }
  function openHelp() {
    if (helpOpen()) return;
    help.hidden = false;
    if (replay === null) pauseGame(true);
  }
  function closeHelp() {
    if (!helpOpen()) return;
    help.hidden = true;
    if (replay === null) pauseGame(false);
  }
  $('vel-help-open').addEventListener('click', event => { openHelp(); event.currentTarget.blur(); });
  $('vel-help-close').addEventListener('click', closeHelp);

  // ---- The highscore table: the one of the server the page came from, or
  // the one ?table= names; every entry with a link that plays its game here
  // by ?demo=. While it is open the game waits, as with the help. Names are
  // shown as text, never as markup.
  const tableSheet = $('vel-table');
  const tableState = $('vel-table-state');
  const tableList = $('vel-table-list');
  function tableBase() {
    const named = params.get('table');
    const base = named !== null ? named : (/^https?:$/.test(location.protocol) ? location.origin : '');
    if (!/^https?:\/\/[^/\s]/.test(base)) return '';
    return base.replace(/\/+$/, '');
  }
  function tableOpen() {
    return !tableSheet.hidden;
  }
  function dateOf(iso) {
    const date = new Date(iso);
    if (Number.isNaN(date.getTime())) return '';
    return date.toLocaleDateString(velWords.lang, {year: 'numeric', month: '2-digit', day: '2-digit'});
  }
  // Shows the table; `mine` (an entry's id) is highlighted and scrolled to.
  async function showTable(mine = null) {
    const base = tableBase();
    tableList.hidden = true;
    // A table game is started from the ordinary game, never from a demo.
    tablePlay.hidden = base === '' || replay !== null || demo !== null;
    tablePlay.disabled = competing;
    if (base === '') {
      tableState.textContent = say('tableNone');
      return;
    }
    tableState.textContent = say('tableLoading');
    let document_;
    try {
      document_ = JSON.parse(await fetchText(base + '/api/v1/table?limit=100', kTableWaitMs));
    } catch (error) {
      tableState.textContent = say('tableFailed', error.said || say('noConnection'));
      return;
    }
    const entries = Array.isArray(document_ && document_.entries) ? document_.entries : [];
    const body = tableList.tBodies[0];
    body.replaceChildren();
    let mineRow = null;
    for (const entry of entries) {
      const row = body.insertRow();
      row.dataset.id = String(entry.id);
      const cell = (text, kind) => {
        const td = row.insertCell();
        td.textContent = String(text);
        if (kind) td.className = kind;
        return td;
      };
      cell(entry.rank, 'number');
      cell(entry.name, 'name');
      cell(entry.score, 'number');
      cell(entry.level, 'number');
      cell(dateOf(entry.submitted));
      const watch = document.createElement('a');
      const address = `${base}/api/v1/entries/${encodeURIComponent(entry.id)}/demo`;
      watch.href = '?demo=' + encodeURIComponent(address);
      watch.textContent = say('tableWatch');
      watch.setAttribute('aria-label', say('tableWatchLabel', String(entry.name), entry.rank));
      row.insertCell().append(watch);
      if (mine !== null && String(entry.id) === String(mine)) {
        row.classList.add('mine');
        mineRow = row;
      }
    }
    tableState.textContent = entries.length === 0 ? say('tableEmpty') : '';
    tableList.hidden = entries.length === 0;
    if (mineRow !== null) mineRow.scrollIntoView({block: 'center'});
  }
  // The entry of this visit's table game, highlighted whenever the table
  // opens.
  let myEntry = null;
  function openTable(mine = myEntry) {
    if (!tableOpen()) {
      tableSheet.hidden = false;
      if (replay === null) pauseGame(true);
    }
    $('vel-table-close').focus({preventScroll: true});
    return showTable(mine);
  }
  function closeTable() {
    if (!tableOpen()) return;
    tableSheet.hidden = true;
    if (replay === null) pauseGame(false);
  }
  $('vel-table-open').addEventListener('click', event => { openTable(); event.currentTarget.blur(); });
  $('vel-table-close').addEventListener('click', closeTable);

  // ---- Playing for the table. The button starts a table game in the page:
  // the game starts as on a fresh install, its highscores in memory alone
  // (the player's saves are neither read nor written), and is recorded.
  // When its first game is over and the name typed, its demo comes here
  // (onTableGame) and is sent to the table, which replays it; the page says
  // "wird geprüft…", asks for the verdict until it comes, and shows it with
  // the entry highlighted in the table. The session goes on as it was; a
  // later game is not sent.
  const tablePlay = $('vel-table-play');
  const tableVerdict = $('vel-table-verdict');
  let competing = false;
  tablePlay.addEventListener('click', async () => {
    const base = tableBase();
    if (base === '' || competing || replay !== null || demo !== null) return;
    closeTable();
    competing = true;
    // The keys held for the game that ends would reach the new one.
    toGame({blur: true});
    if (await velGame.call('vel_compete', 'number') !== 1) {
      competing = false;
      return;
    }
    window.velTableGame = {base, started: performance.now()};
    tell(say('tableStarted'), 'started');
  });

  // What the page says about a table game: at the bottom of the picture,
  // clear of the game's own words, and in the table's sheet.
  function tell(text, state, extra = {}) {
    tableVerdict.textContent = text;
    tableVerdict.hidden = false;
    window.velTableGame = Object.assign(window.velTableGame || {}, {state, said: text}, extra);
    showMessage(text, {at: 'end', button: () => { $('vel-message').hidden = true; }, label: 'messageClose'});
  }

  // Demos that could not be sent wait in IndexedDB, in a database of their
  // own (never the saves'), until the page is online again: {base, demo}
  // before the table had them, {base, id} once it has and only its verdict
  // is missing.
  const kOutbox = 'vel-table-outbox';
  function outbox(mode, use, version = undefined) {
    return new Promise((resolve, reject) => {
      if (!window.indexedDB) {
        reject(new Error('no IndexedDB'));
        return;
      }
      const opening = version === undefined ? indexedDB.open(kOutbox) : indexedDB.open(kOutbox, version);
      opening.onupgradeneeded = () => opening.result.createObjectStore('demos', {autoIncrement: true});
      opening.onerror = () => reject(opening.error);
      opening.onsuccess = () => {
        const db = opening.result;
        if (!db.objectStoreNames.contains('demos')) {
          // A database without the store (made by something else, or an
          // upgrade cut short): the next version makes it.
          const next = db.version + 1;
          db.close();
          outbox(mode, use, next).then(resolve, reject);
          return;
        }
        const transaction = db.transaction('demos', mode);
        const result = use(transaction.objectStore('demos'));
        transaction.oncomplete = () => { db.close(); resolve(result.result); };
        transaction.onerror = transaction.onabort = () => { db.close(); reject(transaction.error); };
      };
    });
  }
  const outboxPut = (item, key) => outbox('readwrite', store => (key === undefined ? store.add(item) : store.put(item, key)));
  const outboxDelete = key => outbox('readwrite', store => store.delete(key));
  async function outboxAll() {
    const [keys, items] = await Promise.all([outbox('readonly', store => store.getAllKeys()),
      outbox('readonly', store => store.getAll())]);
    return keys.map((key, i) => [key, items[i]]);
  }

  class NoConnection extends Error {}
  // A fetch that throws NoConnection where the network failed (offline, no
  // server there): the demo then waits.
  async function tableFetch(url, init) {
    if (navigator.onLine === false) throw new NoConnection('offline');
    try {
      return await patientFetch(url, init, kTableWaitMs);
    } catch (error) {
      throw new NoConnection(String(error.message || error));
    }
  }
  const pause = ms => new Promise(resolve => setTimeout(resolve, ms));
  const problemTitle = (body, status) => (body && typeof body.title === 'string' && body.title !== ''
    ? body.title : say('httpFailed', status));

  // Sends one demo (or asks for one's verdict) and shows the verdict; the
  // outbox keeps it (under key) while no connection gives one.
  async function deliver(item, key) {
    let id = item.id;
    if (id === undefined) {
      tell(say('tableChecking'), 'checking');
      const response = await tableFetch(item.base + '/api/v1/submissions',
        {method: 'POST', body: item.demo, headers: {'Content-Type': 'text/plain'}});
      const body = await response.json().catch(() => null);
      if (response.status === 429 || response.status === 503 || response.status >= 500) {
        // Busy: it waits, and goes again after the time the table asks for.
        const after = Number(response.headers.get('Retry-After')) || 30;
        setTimeout(flushOutbox, Math.min(after, 600) * 1000);
        throw new NoConnection(problemTitle(body, response.status));
      }
      if ((response.status !== 200 && response.status !== 202) || !body || body.id === undefined) {
        if (key !== undefined) await outboxDelete(key);
        showVerdict({status: 'rejected', reason: problemTitle(body, response.status), httpStatus: response.status});
        return;
      }
      id = body.id;
      // The table has it: from here on only the verdict may wait.
      if (key !== undefined) await outboxPut({base: item.base, id}, key);
    }
    tell(say('tableChecking'), 'checking', {id});
    for (let wait = 100; ; wait = Math.min(wait * 2, 2000)) {
      const response = await tableFetch(`${item.base}/api/v1/submissions/${encodeURIComponent(id)}`);
      const body = await response.json().catch(() => null);
      if (response.status === 404) {
        if (key !== undefined) await outboxDelete(key);
        showVerdict({status: 'rejected', reason: problemTitle(body, 404)});
        return;
      }
      if (response.ok && body && (body.status === 'accepted' || body.status === 'rejected')) {
        if (key !== undefined) await outboxDelete(key);
        showVerdict(body);
        return;
      }
      await pause(wait);
    }
  }

  function showVerdict(result) {
    const accepted = result.status === 'accepted' && result.entry;
    const text = accepted ? say('tableAccepted', result.entry.rank) : say('tableRejected', result.reason || '');
    tell(text, result.status, {verdict: result, shownAt: performance.now()});
    if (accepted) myEntry = result.entry.id;
    // The table says it over its list; another table game may start.
    $('vel-message').hidden = true;
    competing = false;
    openTable().then(() => {
      window.velTableGame.tableShownAt = performance.now();
    });
  }

  // A table game's demo, once its first game is over.
  async function onTableGame(text) {
    const base = (window.velTableGame && window.velTableGame.base) || tableBase();
    window.velTableGame = Object.assign(window.velTableGame || {}, {endedAt: performance.now()});
    const item = {base, demo: text};
    try {
      await deliver(item);
    } catch (error) {
      if (!(error instanceof NoConnection)) throw error;
      // Kept until the page is online again (now, or at a later visit).
      competing = false;
      try {
        await outboxPut(item);
        tell(say('tableWaiting'), 'waiting');
      } catch (stored) {
        tell(say('tableUnsent', String(stored.message || stored)), 'lost');
      }
    }
  }

  // Sends what waits, one after another; stops at the first that still
  // finds no connection.
  let flushing = false;
  async function flushOutbox() {
    if (flushing || replay !== null || navigator.onLine === false) return;
    flushing = true;
    try {
      for (const [key, item] of await outboxAll()) {
        try {
          await deliver(item, key);
        } catch (error) {
          if (!(error instanceof NoConnection)) throw error;
          tell(say('tableWaiting'), 'waiting');
          break;
        }
      }
    } catch (error) {
      console.warn('Vel: the waiting table games: ' + (error.message || error));
    } finally {
      flushing = false;
    }
  }
  window.addEventListener('online', flushOutbox);

  window.velTable = {open: openTable, close: closeTable, flush: flushOutbox};

  // ---- Demos. The session so far as a demo file, to keep or share (vel
  // --demo and index.html?demo=URL play it).
  $('vel-demo').addEventListener('click', async () => {
    if (!window.velGame) return;
    const text = await velGame.call('vel_session_demo', 'string');
    if (!text) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    link.download = 'vel-session.demo';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  });
  // A request to the table that got no answer in this time is asked once
  // more, on a connection of its own: an idle connection the server dropped
  // just as the request went out may never answer.
  const kTableWaitMs = 8000;
  async function patientFetch(url, init, patienceMs) {
    for (let attempt = 0; ; ++attempt) {
      const stop = new AbortController();
      const timer = setTimeout(() => stop.abort(), patienceMs);
      try {
        return await fetch(url, Object.assign({}, init, {signal: stop.signal}));
      } catch (error) {
        if (!stop.signal.aborted || attempt >= 1) throw error;
      } finally {
        clearTimeout(timer);
      }
    }
  }

  // The text of a file the page was pointed at; a failed fetch throws, with
  // the reason in the page's words as `said`.
  async function fetchText(url, patienceMs = 0) {
    let response;
    try {
      response = await (patienceMs > 0 ? patientFetch(url, {}, patienceMs) : fetch(url));
    } catch (error) {
      throw Object.assign(new Error(String(error.message || error)), {said: say('noConnection')});
    }
    if (!response.ok) {
      throw Object.assign(new Error('HTTP ' + response.status),
        {said: say(response.status === 404 || response.status === 410 ? 'httpMissing' : 'httpFailed', response.status)});
    }
    return response.text();
  }

  // A demo watched in real time (Tab fast-forwards, Escape stops); the
  // verdict goes to window.velDemoResult ({outcome: 0 ran true, 1 differs,
  // 2 stopped early, -1 not a demo; report}), the console and the page,
  // which offers to watch it again.
  let demoFetched = false;
  async function watchDemo() {
    window.velDemoResult = undefined;
    $('vel-message').hidden = true;
    const refuse = (report, said) => {
      window.velDemoResult = {outcome: -1, report};
      console.warn('Vel: ' + report);
      showMessage(said);
    };
    if (!demoFetched) {
      if (demo.trim() === '') {
        refuse('no demo given', say('demoNone'));
        return;
      }
      let text;
      try {
        text = await fetchText(demo);
      } catch (error) {
        refuse('cannot read the demo ' + demo + ': ' + error.message, say('demoUnfetched', demo, error.said));
        return;
      }
      await velGame.fs('writeFile', '/watched.demo', text);
      demoFetched = true;
    }
    if (await velGame.call('vel_watch', 'number', ['string', 'string'], [demo, '/watched.demo']) !== 0) {
      const report = await velGame.call('vel_replay_error', 'string');
      // The reader's reason is the desktop tool's, in English; the page
      // names the line where it has one.
      const line = /line ([0-9]+):/.exec(report);
      refuse(report, say('demoUnread', demo, line && line[1] !== '0' ? line[1] : ''));
    }
  }

  // ---- Loading.
  const progress = $('vel-progress');
  function loadingDone() {
    $('vel-loading').hidden = true;
  }
  function loadFailed(what) {
    $('vel-loading').hidden = true;
    showMessage(say('loadFailed', what));
  }
  const onLoadError = event => {
    if (window.velFirstFrameMs === undefined) loadFailed(event.message || 'an error');
  };
  window.addEventListener('error', onLoadError);

  window.velEnded = () => {
    // Nothing takes a name any more.
    nameField.parentElement.hidden = true;
    if (!$('vel-message').hidden) return;
    const result = window.velDemoResult;
    if (!result || result.outcome < 0) {
      showMessage(say('ended'));
      return;
    }
    // After a demo, what it showed, below the verdict the game drew over
    // the middle of the last picture, and the way to watch it again.
    const said = velWords.lang === 'de' && result.verdict
      // The game's font writes u-umlaut as >.
      ? result.verdict.replace(/>/g, 'ü') + '.'
      : result.report.charAt(0).toUpperCase() + result.report.slice(1) + '.';
    showMessage(said, {at: 'end', button: () => { watchDemo(); }});
  };

  function fromBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  // A scripted run, as vel-replay does it; the result goes to window.velReplay.
  async function runReplay() {
    const finish = result => { window.velReplay = Object.assign({done: true}, result); };
    let script;
    try {
      script = await fetchText(replay);
    } catch (error) {
      finish({exitCode: 2, error: 'vel-replay: cannot read the script ' + replay + ': ' + error.message});
      return;
    }
    for (const entry of params.getAll('file')) {
      const colon = entry.indexOf(':');
      const name = colon > 0 ? entry.slice(0, colon) : '';
      if (!/^[A-Za-z0-9_.-]+$/.test(name) || name.startsWith('.')) {
        finish({exitCode: 2, error: 'vel-replay: file needs NAME:BASE64 with a plain file name: ' + entry});
        return;
      }
      try {
        await velGame.fs('writeFile', '/vel/' + name, fromBase64(entry.slice(colon + 1)));
      } catch (error) {
        finish({exitCode: 2, error: 'vel-replay: the file ' + name + ' is not base64'});
        return;
      }
    }
    const frames = params.has('frames') ? params.get('frames') : '';
    if (frames !== '' && !/^[0-9]{1,9}$/.test(frames)) {
      finish({exitCode: 2, error: 'vel-replay: --frames needs a whole number'});
      return;
    }
    await velGame.fs('writeFile', '/replay-script', script);
    const exitCode = await velGame.call('vel_replay', 'number',
      ['string', 'string', 'string', 'number', 'number'],
      [replay, '/replay-script', '/replay-trace', frames === '' ? -1 : Number(frames),
       params.get('blits') === '1' ? 1 : 0]);
    const error = await velGame.call('vel_replay_error', 'string');
    if (error) {
      finish({exitCode, error});
    } else {
      finish({exitCode, trace: await velGame.fs('readFile', '/replay-trace', {encoding: 'utf8'})});
    }
  }

  // ---- Loading. The program, its code and its pictures and sounds come
  // gzip-compressed (a third of their size, from any server); the game's
  // side fetches and unpacks them itself (host.js), so that the page's main
  // thread never holds them and never has to collect them afterwards. A
  // browser that cannot unpack takes the plain files. Here only the bar.
  const packed = typeof DecompressionStream === 'function';
  const arrived = {};
  const expected = {};
  function showProgress() {
    const sum = table => Object.values(table).reduce((a, b) => a + b, 0);
    const [loaded, total] = [sum(arrived), sum(expected)];
    if (total <= 0) return;
    progress.max = total;
    progress.value = loaded;
    const megabytes = bytes => (bytes / 1048576).toLocaleString(velWords.lang, {minimumFractionDigits: 1, maximumFractionDigits: 1});
    $('vel-progress-text').textContent = say('progress', megabytes(loaded), megabytes(total));
  }
  function load() {
    connect({gl: webGlFast(), screen: [screen.width, screen.height],
      audio: Boolean(window.AudioContext || window.webkitAudioContext), packed});
  }

  // WebGL drawn in software (no graphics card, or one the browser does not
  // trust) costs more than the 2D canvas, chiefly for reading each picture
  // back for the screen: the game takes the 2D canvas then. A spare canvas
  // asks, since a canvas keeps the first kind of context it gave.
  function webGlFast() {
    const probe = document.createElement('canvas').getContext('webgl', {failIfMajorPerformanceCaveat: true});
    if (!probe) return false;
    const info = probe.getExtension('WEBGL_debug_renderer_info');
    const renderer = info ? String(probe.getParameter(info.UNMASKED_RENDERER_WEBGL)).toLowerCase() : '';
    const lose = probe.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return !['swiftshader', 'llvmpipe', 'softpipe', 'software'].some(name => renderer.includes(name));
  }

  // ---- The game's side (host.js): a worker that draws on the canvas
  // itself where the browser can hand one over, else the same code on this
  // page (a replay run takes this way too: it needs no frames).
  const inWorker = replay === null && typeof Worker === 'function' && typeof OffscreenCanvas === 'function' &&
    typeof canvas.transferControlToOffscreen === 'function';
  let port = null;
  const unsent = [];
  function toGame(message, transfer) {
    if (port) port.postMessage(message, transfer || []);
    else unsent.push(message);  // keys before the game is there
  }
  const asked = new Map();
  let asks = 0;
  const ask = what => new Promise((resolve, reject) => {
    asked.set(++asks, {resolve, reject});
    toGame(Object.assign({ask: asks}, what));
  });
  // The page's way to the game, for its own use and for tests; each answer
  // comes as a promise.
  window.velGame = {
    inWorker,
    call: (name, returns = null, types = [], args = []) => ask({call: [name, returns, types, args]}),
    fs: (method, ...args) => ask({fs: [method, ...args]}),
    syncfs: () => ask({syncfs: true}),
    info: () => ask({info: true}),
    audio: null,
  };

  function connect(start) {
    if (inWorker) {
      const worker = new Worker('host.js');
      worker.onerror = event => {
        if (window.velFirstFrameMs === undefined) loadFailed(event.message || 'host.js');
        else console.error('Vel: ' + (event.message || 'an error in the game'));
      };
      start.canvas = canvas.transferControlToOffscreen();
      attach(worker, {start}, [start.canvas]);
      return;
    }
    const script = document.createElement('script');
    script.onerror = () => loadFailed('host.js');
    script.onload = () => {
      // Two ends of a port within the page, delivering as a worker's would:
      // later, never inside the sender's call.
      const ours = {};
      const theirs = {};
      ours.postMessage = message => Promise.resolve().then(() => theirs.onmessage({data: message}));
      theirs.postMessage = message => Promise.resolve().then(() => ours.onmessage({data: message}));
      velHost(theirs, false);
      start.canvas = canvas;
      attach(ours, {start}, []);
    };
    script.src = 'host.js';
    document.body.appendChild(script);
  }

  function attach(end, first, transfer) {
    end.onmessage = event => heard(event.data);
    end.postMessage(first, transfer);
    port = end;
    for (const message of unsent.splice(0)) port.postMessage(message);
  }

  function heard(message) {
    if (message.answer !== undefined) {
      const waiting = asked.get(message.answer);
      asked.delete(message.answer);
      if (message.error !== undefined) waiting.reject(new Error(message.error));
      else waiting.resolve(message.result);
    } else if (message.sound) {
      sound(message);
    } else if (message.screen !== undefined) {
      onScreen(message.screen);
    } else if (message.name !== undefined) {
      onName(message.name);
    } else if (message.firstFrame) {
      // When the first picture came, in ms from the start of the page load.
      window.velFirstFrameMs = performance.now();
      loadingDone();
      window.removeEventListener('error', onLoadError);
      keepForOffline();
      if (demo === null) flushOutbox();
    } else if (message.ready) {
      window.velRuntimeMs = performance.now();
      if (replay !== null) {
        loadingDone();
        runReplay();
      } else if (demo !== null) {
        loadingDone();
        watchDemo();
      } else {
        velGame.call('vel_play');
      }
    } else if (message.progress) {
      const [name, got, of] = message.progress;
      arrived[name] = got;
      expected[name] = of;
      showProgress();
      // When the pictures and sounds had come, in ms from the start of the page load.
      if (name === 'game.data.gz' && got === of) window.velDataMs = performance.now();
    } else if (message.status !== undefined) {
      const got = /\((\d+)\/(\d+)\)/.exec(message.status);
      if (!got) return;
      arrived['game.data'] = Number(got[1]);
      expected['game.data'] = Number(got[2]);
      showProgress();
    } else if (message.message !== undefined) {
      console.error(message.message);
      showMessage(message.message);
    } else if (message.tableGame !== undefined) {
      onTableGame(message.tableGame).catch(error => console.error('Vel: the table game: ' + (error.message || error)));
    } else if (message.demoResult) {
      window.velDemoResult = message.demoResult;
    } else if (message.ended) {
      window.velEnded();
    } else if (message.failed !== undefined) {
      loadFailed(message.failed);
    }
  }

  // ---- The sound, as the game asks for it. Browsers start sound only
  // after a gesture, and phones count only the end of a touch, a click or a
  // key, never the start of a touch: a moment of silence played inside the
  // gesture unlocks the phones that want a sound started there.
  let audio = null;
  function openAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    audio = {context: new Context(), buffers: [], voices: [], started: 0, last: undefined, mixer: undefined,
      // What has started: {started, last}, from the mixer where it plays.
      played: () => (audio.mixer ? askMixer() : Promise.resolve({started: audio.started, last: audio.last}))};
    velGame.audio = audio;
    startMixer();
    const wake = () => {
      if (audio.context.state !== 'running') audio.context.resume().catch(() => {});
      if (!audio.unlocked) {
        audio.unlocked = true;
        const silence = audio.context.createBufferSource();
        silence.buffer = audio.context.createBuffer(1, 1, 22050);
        silence.connect(audio.context.destination);
        silence.start();
      }
    };
    for (const type of ['touchend', 'click', 'keydown', 'pointerup']) window.addEventListener(type, wake, true);
    // Back from the background (another app, a locked phone), the sound
    // goes on where the browser had suspended or interrupted it.
    const back = () => {
      if (document.visibilityState === 'visible' && audio.context.state !== 'running') {
        audio.context.resume().catch(() => {});
      }
    };
    document.addEventListener('visibilitychange', back);
    window.addEventListener('pageshow', back);
    window.addEventListener('focus', back);
  }
  function sound(message) {
    const clip = message.clip;
    if (message.sound === 'open') {
      if (!audio) openAudio();
    } else if (message.sound === 'decode') {
      audio.context.decodeAudioData(message.bytes).then(buffer => {
        mixerReady.then(() => {
          audio.buffers[clip] = buffer;
          if (audio.mixer) {
            const channels = Array.from({length: Math.min(2, buffer.numberOfChannels)},
              (unused, channel) => buffer.getChannelData(channel).slice());
            audio.mixer.port.postMessage({clip, channels}, channels.map(data => data.buffer));
          }
          toGame({sound: 'decoded', clip});
        });
      }, error => console.error('Vel: cannot decode ' + message.name + ': ' + error));
    } else if (message.sound === 'play') {
      // One voice per clip: playing it again starts it from the beginning.
      stopVoice(clip);
      const buffer = audio.buffers[clip];
      if (!buffer || !message.serial) return;
      const voice = audio.context.createBufferSource();
      voice.buffer = buffer;
      voice.connect(audio.context.destination);
      voice.onended = () => {
        if (audio.voices[clip] !== voice) return;
        audio.voices[clip] = null;
        toGame({sound: 'ended', clip, serial: message.serial});
      };
      audio.voices[clip] = voice;
      voice.start();
      audio.started++;
      audio.last = clip;
    } else if (message.sound === 'stop') {
      stopVoice(clip);
    } else if (message.sound === 'close' && audio) {
      audio.voices.forEach((voice, playing) => stopVoice(playing));
    }
  }
  // Where the browser has audio worklets (secure pages), the effects are
  // mixed on the audio thread, and the game's worker tells the mixer
  // itself what to play: the page's main thread is not woken for a sound.
  // The page only decodes each effect once and hands the mixer its samples.
  const kMixer = `
    class VelMixer extends AudioWorkletProcessor {
      constructor() {
        super();
        this.clips = [];
        this.voices = new Map();  // clip -> {serial, at}
        this.started = 0;
        this.last = undefined;
        this.game = null;
        this.port.onmessage = event => this.heard(event.data);
      }
      heard(message) {
        if (message.game) {
          this.game = message.game;
          this.game.onmessage = event => this.heard(event.data);
        } else if (message.channels) {
          this.clips[message.clip] = message.channels;
        } else if (message.stats) {
          this.port.postMessage({started: this.started, last: this.last});
        } else if (message.sound === 'play') {
          // One voice per clip: playing it again starts it from the beginning.
          this.voices.delete(message.clip);
          if (!message.serial) return;
          if (!this.clips[message.clip]) {
            this.game.postMessage({sound: 'ended', clip: message.clip, serial: message.serial});
            return;
          }
          this.voices.set(message.clip, {serial: message.serial, at: 0});
          this.started++;
          this.last = message.clip;
        } else if (message.sound === 'stop') {
          this.voices.delete(message.clip);
        } else if (message.sound === 'close') {
          this.voices.clear();
        }
      }
      process(inputs, outputs) {
        const [left, right] = outputs[0];
        left.fill(0);
        right.fill(0);
        for (const [clip, voice] of this.voices) {
          // A mono effect on both sides, as the browser spreads it.
          const [first, second = first] = this.clips[clip];
          const count = Math.min(left.length, first.length - voice.at);
          for (let i = 0; i < count; ++i) {
            left[i] += first[voice.at + i];
            right[i] += second[voice.at + i];
          }
          voice.at += count;
          if (voice.at >= first.length) {
            this.voices.delete(clip);
            this.game.postMessage({sound: 'ended', clip, serial: voice.serial});
          }
        }
        return true;
      }
    }
    registerProcessor('vel-mixer', VelMixer);`;
  let mixerReady = Promise.resolve();
  function startMixer() {
    if (!audio.context.audioWorklet || typeof AudioWorkletNode !== 'function') return;
    const code = URL.createObjectURL(new Blob([kMixer], {type: 'text/javascript'}));
    mixerReady = audio.context.audioWorklet.addModule(code).then(() => {
      const mixer = new AudioWorkletNode(audio.context, 'vel-mixer', {numberOfInputs: 0, outputChannelCount: [2]});
      mixer.connect(audio.context.destination);
      const channel = new MessageChannel();
      mixer.port.postMessage({game: channel.port1}, [channel.port1]);
      toGame({soundPort: channel.port2}, [channel.port2]);
      audio.mixer = mixer;
    }).catch(error => console.warn('Vel: the effects play without a mixer: ' + error));
  }
  function askMixer() {
    return new Promise(resolve => {
      audio.mixer.port.onmessage = event => resolve(event.data);
      audio.mixer.port.postMessage({stats: true});
    });
  }

  // A voice the game stopped: the game knows it ended, and no event need say so.
  function stopVoice(clip) {
    const voice = audio.voices[clip];
    audio.voices[clip] = null;
    if (!voice) return;
    voice.onended = null;
    voice.stop();
  }

  // Offline play and installing: the service worker keeps this build's
  // files. Registered once the game runs, so that it takes them from what
  // the page has just loaded instead of loading them a second time.
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || replay !== null || !packed) return;
    navigator.serviceWorker.register('sw.js').catch(error => console.warn('Vel: no offline play: ' + error));
  }

  showTouch(window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  layout();
  load();
})();
