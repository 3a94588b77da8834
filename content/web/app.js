// The control surface's logic: keeps a WebSocket to the engine, draws each state it pushes and
// sends the performer's touches as commands (the same commands OSC sends). No other site.
'use strict';

const token = new URLSearchParams(location.search).get('token');
const withToken = (path) => (token ? path + '?token=' + encodeURIComponent(token) : path);
const $ = (id) => document.getElementById(id);

let socket = null;
let state = null;
let saveMode = false;
// A slider the finger is on is not moved by pushed states until it is let go.
let dragging = null;

function send(command) {
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(command));
}

function connect() {
  const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
  socket = new WebSocket(scheme + location.host + withToken('/ws'));
  socket.onopen = () => { $('status').textContent = 'connected'; $('status').classList.add('on'); };
  socket.onclose = () => {
    $('status').textContent = 'reconnecting';
    $('status').classList.remove('on');
    setTimeout(connect, 1000);
  };
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    if (message.layers) render(message);
  };
}

function button(text, onClick, className) {
  const b = document.createElement('button');
  b.textContent = text;
  if (className) b.className = className;
  b.addEventListener('click', onClick);
  return b;
}

function fillOptions(select, values, labels) {
  if (select.options.length === values.length) return;
  select.innerHTML = '';
  values.forEach((v, i) => {
    const o = document.createElement('option');
    o.value = v;
    o.textContent = labels ? labels[i] : v;
    select.appendChild(o);
  });
}

function buildLayers() {
  const box = $('layers');
  for (let n = 1; n <= 8; n++) {
    const row = document.createElement('div');
    row.className = 'layer';
    row.id = 'layer-' + n;
    row.appendChild(button(String(n), () => send({ cmd: 'select', layer: n }), 'number'));
    row.appendChild(button('', () => send({ cmd: 'select', layer: n }), 'name'));
    row.appendChild(button('mute', () => {
      const muted = state && state.layers[n - 1].mute;
      send({ cmd: 'mute', layer: n, value: muted ? 0 : 1 });
    }, 'mute'));
    box.appendChild(row);
  }
}

// Slider positions map to slider1 values on a curve that is fine near 0 and reaches +-100.
const toValue = (p) => Math.sign(p) * (Math.pow(10, Math.abs(p) / 50) - 1);
const toPosition = (v) => Math.sign(v) * 50 * Math.log10(Math.abs(v) + 1);

function buildSlots() {
  const box = $('slots');
  for (let k = 0; k < 20; k++) {
    const row = document.createElement('div');
    row.className = 'slot';
    row.id = 'slot-' + k;
    const number = document.createElement('span');
    number.textContent = k;
    const name = document.createElement('span');
    name.className = 'slot-name';
    const range = document.createElement('input');
    range.type = 'range';
    range.min = -100; range.max = 100; range.step = 0.1;
    range.setAttribute('aria-label', 'slot ' + k + ' slider1');
    const value = document.createElement('output');
    const flag = button('', () => {
      const s = state.layers[state.currentLayer - 1].slots[k];
      send({ cmd: 'slot', layer: state.currentLayer, slot: k, field: 'pool1', value: s.pool1 ? 0 : 1 });
    }, 'flag');
    const source = document.createElement('span');
    source.className = 'source';
    range.addEventListener('pointerdown', () => { dragging = range; });
    range.addEventListener('change', () => { dragging = null; });
    range.addEventListener('input', () => {
      const v = toValue(Number(range.value));
      value.textContent = v.toFixed(3);
      send({ cmd: 'slot', layer: state.currentLayer, slot: k, field: 'slider1', value: v });
    });
    row.append(number, name, range, value, flag, source);
    box.appendChild(row);
  }
}

function buildPresets() {
  const grid = $('presets');
  for (let f = 1; f <= 8; f++) {
    grid.appendChild(button('F' + f, () => {
      send({ cmd: saveMode ? 'save' : 'load', value: f });
      if (saveMode) setSaveMode(false);
    }, 'preset'));
  }
  fillOptions($('bank'), [...Array(10).keys()]);
  fillOptions($('set'), [...Array(10).keys()]);
  $('side').addEventListener('change', (e) => send({ cmd: 'side', value: e.target.value }));
  $('bank').addEventListener('change', (e) => send({ cmd: 'bank', value: Number(e.target.value) }));
  $('set').addEventListener('change', (e) => send({ cmd: 'set', value: Number(e.target.value) }));
  $('undo').addEventListener('click', () => send({ cmd: 'undo' }));
  $('save-mode').addEventListener('click', () => setSaveMode(!saveMode));
  $('effect').addEventListener('change', (e) =>
    send({ cmd: 'effect', layer: state.currentLayer, value: Number(e.target.value) }));
  $('record').addEventListener('click', () => send({ cmd: 'record', value: state.recording ? 0 : 1 }));
  $('play').addEventListener('click', () => send({ cmd: 'play', value: state.playing ? 0 : 1 }));
  $('tap').addEventListener('click', () => send({ cmd: 'tap' }));
  const quantiseModes = ['off', 'beat', 'bar'];
  $('quantise').addEventListener('click', () => send({
    cmd: 'quantise', value: (quantiseModes.indexOf(state.tempo.quantise) + 1) % 3 }));
  $('gain').addEventListener('pointerdown', (e) => { dragging = e.target; });
  $('gain').addEventListener('change', () => { dragging = null; });
  $('gain').addEventListener('input', (e) =>
    send({ cmd: 'gain', value: Math.pow(10, Number(e.target.value)) }));
  const bands = $('bands');
  for (let i = 0; i < 32; i++) bands.appendChild(document.createElement('i'));
}

function setSaveMode(on) {
  saveMode = on;
  $('save-mode').setAttribute('aria-pressed', on ? 'true' : 'false');
}

function render(s) {
  state = s;
  s.layers.forEach((layer, i) => {
    const row = $('layer-' + (i + 1));
    row.classList.toggle('current', s.currentLayer === i + 1);
    row.querySelector('.name').textContent = layer.name || '(none)';
    row.querySelector('.mute').classList.toggle('on', layer.mute);
  });
  const layer = s.layers[s.currentLayer - 1];
  $('layer-number').textContent = s.currentLayer;
  fillOptions($('effect'), [-1, ...s.effects.map((_, i) => i)], ['(none)', ...s.effects]);
  $('effect').value = layer.effect;
  layer.slots.forEach((slot, k) => {
    const row = $('slot-' + k);
    row.querySelector('.slot-name').textContent = slot.name;
    const range = row.querySelector('input');
    if (dragging !== range) {
      range.value = toPosition(slot.slider1);
      row.querySelector('output').textContent = slot.slider1.toFixed(3);
    }
    const flag = row.querySelector('.flag');
    flag.textContent = slot.pool1 ? 'on' : 'off';
    flag.classList.toggle('on', !!slot.pool1);
    const flags = [slot.smooth && 'smooth', slot.square && 'square', slot.flip && 'flip']
      .filter(Boolean).join(' ');
    row.querySelector('.source').textContent =
      (slot.source || 'no source') + (slot.choice ? ' · choice ' + slot.choice : '') +
      (flags ? ' · ' + flags : '');
  });
  $('side').value = s.side;
  $('bank').value = s.bank;
  $('set').value = s.set;
  [...$('presets').children].forEach((b, f) => {
    b.classList.toggle('exists', s.presets[f].exists);
    b.classList.toggle('shown', s.presets[f].shown);
  });
  $('record').classList.toggle('on', s.recording);
  $('play').classList.toggle('on', s.playing);
  $('record').disabled = $('play').disabled = !s.canRecord;
  if (dragging !== $('gain')) $('gain').value = Math.log10(Math.max(s.gain, 0.0001));
  $('gain-value').textContent = s.gain.toFixed(3);
  const t = s.tempo;
  $('tempo').textContent = t.source ? 'tempo ' + t.source + ' ' + t.bpm.toFixed(1) + ' BPM' : 'no tempo';
  $('beat').classList.toggle('on', t.beat);
  $('quantise').textContent = t.quantise === 'off' ? 'Cuts: now' : 'Cuts: on the ' + t.quantise;
  $('quantise').classList.toggle('on', t.quantise !== 'off');
  $('tap').disabled = $('quantise').disabled = !t.source;
  const level = (id, v) => { $(id).style.width = Math.min(100, v) + '%'; };
  level('m-bass', s.levels.bass);
  level('m-snare', s.levels.snare);
  level('m-total', s.levels.total / 2);
  [...$('bands').children].forEach((bar, i) => {
    bar.style.height = Math.min(100, s.levels.bands[i]) + '%';
  });
}

// The preview: a new picture at most five times a second, only while the page is seen.
function refreshPreview() {
  const img = $('preview');
  if (document.visibilityState === 'visible') {
    const next = new Image();
    next.onload = () => { img.src = next.src; setTimeout(refreshPreview, 200); };
    next.onerror = () => setTimeout(refreshPreview, 1000);
    next.src = withToken('/api/preview.jpg') + (token ? '&' : '?') + 't=' + Date.now();
  } else {
    setTimeout(refreshPreview, 500);
  }
}

buildLayers();
buildSlots();
buildPresets();
connect();
refreshPreview();
