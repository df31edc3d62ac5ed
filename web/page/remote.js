// The web remote page: draws the desk's controls, sends what the fingers do
// and shows what the desk says. Standard web APIs only.
'use strict';
(function () {
  const desk = document.getElementById('desk');
  const banner = document.getElementById('banner');
  const controls = new Map();  // key ("f 1 5", "l 0", "m") -> control
  let ws = null;
  let paused = false;
  let lost = true;
  let failures = 0;
  let lastHeard = 0;
  let currentRow = 1;

  // ---- faders -------------------------------------------------------------
  // A fader held by a finger follows only that finger; what the desk says
  // about it meanwhile is kept and shown when the finger lifts.
  function makeFader(key, label, reversed) {
    const el = document.createElement('div');
    el.className = 'fader';
    el.dataset.key = key;
    el.innerHTML = '<div class="num"></div><div class="track"><div class="fill"></div><div class="knob"></div></div><div class="val"></div>';
    el.querySelector('.num').textContent = label;
    const c = { key, el, reversed, value: 0, pointer: null, sentAt: 0, pending: null, timer: 0 };
    const track = el.querySelector('.track');
    c.track = track;
    const valueAt = (e) => {
      const r = track.getBoundingClientRect();
      let v = Math.round((1 - (e.clientY - r.top) / r.height) * 255);
      v = Math.max(0, Math.min(255, v));
      return reversed ? 255 - v : v;
    };
    track.addEventListener('pointerdown', (e) => {
      if (c.pointer !== null) return;
      e.preventDefault();
      c.pointer = e.pointerId;
      track.setPointerCapture(e.pointerId);
      el.classList.add('held');
      set(c, valueAt(e), true);
    });
    track.addEventListener('pointermove', (e) => {
      if (e.pointerId !== c.pointer) return;
      e.preventDefault();
      set(c, valueAt(e), true);
    });
    const release = (e) => {
      if (e.pointerId !== c.pointer) return;
      c.pointer = null;
      el.classList.remove('held');
      if (c.desk !== undefined) { show(c, c.desk); }
    };
    track.addEventListener('pointerup', release);
    track.addEventListener('pointercancel', release);
    track.addEventListener('lostpointercapture', release);
    controls.set(key, c);
    show(c, 0);
    return el;
  }

  function show(c, v) {
    c.value = v;
    // The knob where the desk has it (lever B's 0 at the top); the fill is the level.
    const shown = c.reversed ? 255 - v : v;
    const fill = c.el.querySelector('.fill');
    fill.style.height = (v / 2.55) + '%';
    if (c.reversed) { fill.style.top = '0'; fill.style.bottom = 'auto'; }
    c.el.querySelector('.knob').style.top = (100 - shown / 2.55) + '%';
    const pct = Math.round(v * 100 / 255);
    c.el.querySelector('.val').textContent = v === 0 ? '--' : v === 255 ? 'FF' : String(pct).padStart(2, '0');
  }

  // At most one message per fader a frame; the last value always goes.
  function set(c, v, local) {
    if (v === c.value && c.pending === null) return;
    show(c, v);
    if (!local) return;
    const now = performance.now();
    const wait = 16 - (now - c.sentAt);
    if (wait <= 0 && !c.timer) {
      c.sentAt = now;
      send(c.key + ' ' + v);
    } else {
      c.pending = v;
      if (!c.timer) c.timer = setTimeout(() => {
        c.timer = 0;
        if (c.pending !== null) { c.sentAt = performance.now(); send(c.key + ' ' + c.pending); c.pending = null; }
      }, Math.max(0, wait));
    }
  }

  // Buttons act on the press, as the desk's own do (and a keyboard's Enter).
  function press(el, fn) {
    el.addEventListener('pointerdown', (e) => { e.preventDefault(); fn(); });
    el.addEventListener('click', (e) => { if (e.detail === 0) fn(); });
  }

  // ---- layout -------------------------------------------------------------
  const rowLabel = desk.dataset.rowLabel;
  const faders = document.getElementById('faders');
  const rowswitch = document.getElementById('rowswitch');
  for (let r = 3; r >= 1; --r) {
    const row = document.createElement('div');
    row.className = 'row' + (r === currentRow ? ' current' : '');
    row.dataset.row = r;
    const label = document.createElement('div');
    label.className = 'rowlabel';
    label.textContent = r;
    row.appendChild(label);
    for (let ch = 1; ch <= 24; ++ch) row.appendChild(makeFader('f ' + r + ' ' + ch, String(ch), false));
    faders.appendChild(row);
    const b = document.createElement('button');
    b.textContent = rowLabel + r;
    b.dataset.row = r;
    if (r === currentRow) b.classList.add('on');
    press(b, () => {
      currentRow = r;
      for (const x of faders.children) x.classList.toggle('current', Number(x.dataset.row) === r);
      for (const x of rowswitch.children) x.classList.toggle('on', Number(x.dataset.row) === r);
    });
    rowswitch.appendChild(b);
  }
  for (const n of [0, 1]) {
    const box = document.getElementById('lever' + n);
    const f = makeFader('l ' + n, n === 0 ? 'A' : 'B', n === 1);
    f.classList.add('lever');
    box.insertBefore(f, box.firstChild);
    const buttons = box.querySelector('.rowbuttons');
    for (const r of [3, 2, 1, 0]) {
      const b = document.createElement('button');
      b.textContent = r === 0 ? desk.dataset.off : String(r);
      press(b, () => send('r ' + n + ' ' + r));
      buttons.appendChild(b);
    }
    controls.set('r ' + n, { key: 'r ' + n, buttons, value: 0 });
  }
  const masterBox = document.getElementById('masterbox');
  const master = makeFader('m', 'M', false);
  master.classList.add('master');
  masterBox.insertBefore(master, masterBox.firstChild);
  const toggles = { k: document.getElementById('link'), b: document.getElementById('blackout'), g: document.getElementById('go') };
  press(toggles.k, () => send('k ' + (toggles.k.classList.contains('on') ? 0 : 1)));
  press(toggles.b, () => send('b ' + (toggles.b.classList.contains('on') ? 0 : 1)));
  press(toggles.g, () => send('g'));
  let fadeTenths = 30;
  const fadeOut = document.getElementById('fadetime');
  press(document.getElementById('fadedown'), () => send('t ' + Math.max(0, fadeTenths - 5)));
  press(document.getElementById('fadeup'), () => send('t ' + Math.min(999, fadeTenths + 5)));
  // No double-tap zoom, no pinch, no context menu under a finger.
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('dblclick', (e) => e.preventDefault());
  document.addEventListener('gesturestart', (e) => e.preventDefault());

  // ---- what the desk says -------------------------------------------------
  function apply(line) {
    const parts = line.split(' ');
    const verb = parts[0];
    const v = Number(parts[parts.length - 1]);
    if (verb === 'f' || verb === 'l' || verb === 'm') {
      const c = controls.get(parts.slice(0, parts.length - 1).join(' '));
      if (!c) return;
      c.desk = v;
      if (c.pointer === null) show(c, v);
    } else if (verb === 'r') {
      const c = controls.get('r ' + parts[1]);
      if (!c) return;
      const labels = [3, 2, 1, 0];
      c.buttons.querySelectorAll('button').forEach((b, i) => b.classList.toggle('on', labels[i] === v));
    } else if (verb === 'k' || verb === 'b' || verb === 'g') {
      toggles[verb].classList.toggle('on', v === 1);
    } else if (verb === 't') {
      fadeTenths = v;
      fadeOut.textContent = (v / 10).toFixed(1);
    } else if (verb === 'p') {
      paused = v === 1;
      showBanner();
    }
  }

  function showBanner() {
    banner.classList.toggle('show', lost || paused);
    banner.classList.toggle('paused', !lost && paused);
    banner.textContent = lost ? banner.dataset.lost : banner.dataset.paused;
    document.body.dataset.link = lost ? 'lost' : 'up';
  }

  function send(text) {
    if (ws && ws.readyState === WebSocket.OPEN) ws.send(text);
  }

  // ---- the link -----------------------------------------------------------
  function connect() {
    ws = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws');
    ws.onopen = () => { lost = false; failures = 0; lastHeard = performance.now(); showBanner(); };
    ws.onmessage = (e) => {
      lastHeard = performance.now();
      for (const line of String(e.data).split('\n')) apply(line);
    };
    ws.onclose = (e) => {
      ws = null;
      lost = true;
      showBanner();
      if (e.code === 4001) {
        // Unpaired at the desk: the page shows how to pair again.
        banner.textContent = banner.dataset.revoked;
        setTimeout(() => location.reload(), 1500);
        return;
      }
      ++failures;
      if (failures >= 3) checkPaired();
      setTimeout(connect, Math.min(2000, 250 * failures));
    };
  }

  // Refused again and again: perhaps this browser is no longer paired.
  function checkPaired() {
    fetch('/', { cache: 'no-store' }).then((r) => r.text()).then((t) => {
      if (t.indexOf('id="desk"') < 0) location.reload();
    }).catch(() => {});
  }

  // A link that went silent (a network gone without a word) counts as lost
  // at once; the desk answers "n" to every "n".
  setInterval(() => {
    if (!ws || ws.readyState !== WebSocket.OPEN) return;
    if (performance.now() - lastHeard > 4000) { ws.close(); return; }
    send('n');
  }, 1000);

  showBanner();
  connect();
})();
