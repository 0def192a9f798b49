#!/usr/bin/env node
// Plays the diner's phone against the local stack: lists a store's tables, shows a table's menu,
// orders in rounds and calls staff, through the same anonymous procedures the diner app uses.
//
//   node tools/diner-sim/diner-sim.mjs tables                      tables of the demo store
//   node tools/diner-sim/diner-sim.mjs menu  --table 3             (or --token VRxxxxxxxx)
//   node tools/diner-sim/diner-sim.mjs order --table 3 --item "French Fries:2" --item "Classic Burger"
//   node tools/diner-sim/diner-sim.mjs order --table 3 --random 3 --notes "no onions"
//   node tools/diner-sim/diner-sim.mjs call  --table 3 --type bill   (waiter, water, bill, clean, assistance)
//   node tools/diner-sim/diner-sim.mjs watch                        print the demo store's live events
//   node tools/diner-sim/diner-sim.mjs smoke                        a fresh store, a round, a call, their live events
//
// Settings come from .local/stack.env (VOREL_BACKEND_URL, VOREL_ANON_KEY, VOREL_DEMO_EMAIL,
// VOREL_DEMO_PASSWORD); variables already in the environment win.
import { readFileSync, existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { chooseOptions, pickLines } from './lines.mjs';

const SKIPPED = 77;
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

function loadSettings() {
  const file = path.join(root, '.local/stack.env');
  const settings = {};
  if (existsSync(file)) {
    for (const raw of readFileSync(file, 'utf8').split('\n')) {
      const match = raw.trim().match(/^(?:export\s+)?([A-Z0-9_]+)=(.*)$/);
      if (match) settings[match[1]] = match[2].replace(/^(['"])(.*)\1$/, '$2');
    }
  }
  for (const key of Object.keys(settings)) if (process.env[key]) settings[key] = process.env[key];
  return settings;
}

class Backend {
  constructor(settings) {
    this.url = (settings.VOREL_BACKEND_URL || '').replace(/\/$/, '');
    this.key = settings.VOREL_ANON_KEY || '';
    this.token = null;
    this.settings = settings;
  }

  async request(method, route, body) {
    const headers = { apikey: this.key, 'content-type': 'application/json' };
    if (this.token) headers.authorization = `Bearer ${this.token}`;
    const response = await fetch(this.url + route, { method, headers, body: body && JSON.stringify(body) });
    const text = await response.text();
    const data = text ? JSON.parse(text) : null;
    if (!response.ok) throw new Error(`${route}: HTTP ${response.status} ${data?.error?.message ?? text}`);
    return data;
  }

  rpc(name, args) {
    return this.request('POST', `/db/v1/rpc/${name}`, args);
  }

  async signIn(email, password) {
    const session = await this.request('POST', '/auth/v1/token?grant_type=password', { email, password });
    this.token = session.access_token;
    return session;
  }

  async tables() {
    const answer = await this.request('POST', '/db/v1/query', {
      op: 'select',
      table: 'tables',
      columns: ['id', 'table_number', 'local', 'status', 'qr_code_token'],
      where: [{ col: 'is_active', op: 'is', value: true }],
      order: [{ col: 'table_number', dir: 'asc' }],
    });
    return answer.data;
  }
}

// Diner procedures answer {success: false, message} for refusals; the simulator treats them as errors.
function expectSuccess(answer, what) {
  if (!answer?.success) throw new Error(`${what} refused: ${answer?.message ?? JSON.stringify(answer)}`);
  return answer;
}

async function resolveToken(backend, settings, values) {
  if (values.token) return values.token;
  if (!values.table) throw new Error('give --token or --table');
  await backend.signIn(settings.VOREL_DEMO_EMAIL, settings.VOREL_DEMO_PASSWORD);
  const table = (await backend.tables()).find((t) => t.table_number === values.table);
  backend.token = null;
  if (!table) throw new Error(`the demo store has no table "${values.table}"`);
  return table.qr_code_token;
}

async function readTable(backend, token) {
  return expectSuccess(await backend.rpc('diner_get_table', { p_token: token }), 'reading the table');
}

async function submitRound(backend, token, menu, values) {
  const lines = pickLines(menu.items, values.item ?? [], Number(values.random ?? 0)).map(({ item, quantity }) => {
    const modifiers = chooseOptions(item);
    return { item_id: item.id, quantity, ...(modifiers.length ? { modifiers } : {}) };
  });
  if (!lines.length) throw new Error('nothing to order: give --item or --random');
  return expectSuccess(
    await backend.rpc('diner_submit_round', { p_token: token, p_items: lines, p_notes: values.notes ?? '' }),
    'the round',
  );
}

function printMenu(menu) {
  const categories = new Map(menu.categories.map((c) => [c.id, c.name]));
  for (const item of menu.items) {
    const flags = item.is_available ? '' : ' (sold out)';
    console.log(`${categories.get(item.category_id) ?? '-'} | ${item.name} ${item.price}${flags}`);
    for (const group of item.modifier_groups) {
      const options = group.options.map((o) => `${o.name}${o.price_adjustment ? ` ${o.price_adjustment}` : ''}`);
      console.log(`    ${group.name} [${group.min_selections}..${group.max_selections ?? '*'}]: ${options.join(', ')}`);
    }
  }
}

// The console's live channel, as the store's staff see it: messages after CONNECTED are collected.
async function openLiveChannel(settings, token) {
  if (typeof WebSocket !== 'function') throw new Error('the live channel needs Node 22, or Node 20 with --experimental-websocket');
  const socket = new WebSocket(settings.VOREL_GATEWAY_URL);
  const messages = [];
  await new Promise((resolve, reject) => {
    socket.onopen = () => socket.send(JSON.stringify({ type: 'auth', token }));
    socket.onerror = () => reject(new Error(`cannot reach the live channel at ${settings.VOREL_GATEWAY_URL}`));
    socket.onmessage = ({ data }) => {
      if (data === 'pong') return;
      const message = JSON.parse(data);
      if (message.type === 'CONNECTED') resolve();
      else if (message.type === 'AUTH_ERROR') reject(new Error(`live channel refused: ${message.message}`));
      else messages.push(message);
    };
  });
  return { socket, messages };
}

async function expectLive(live, what, matches, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (!live.messages.some(matches)) {
    if (Date.now() > deadline) throw new Error(`no live ${what} within ${timeoutMs} ms`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// A throwaway store of its own, so the check leaves the demo store alone.
async function smoke(backend) {
  const email = `diner-sim-${Date.now()}-${process.pid}@example.test`;
  const signup = await backend.request('POST', '/auth/v1/signup', {
    email,
    password: `Sim-${Math.random().toString(36).slice(2)}-pass`,
    data: { restaurant_name: 'Diner Sim Test' },
  });
  if (!signup.session) throw new Error('sign-up gave no session (e-mail confirmation is on)');
  backend.token = signup.session.access_token;
  expectSuccess(
    await backend.rpc('apply_merchant_template', {
      p_template_id: 'e1b10000-0000-4000-a000-000000000001',
      p_restaurant_type: 'Fast Food (QSR)',
      p_language_code: 'en-US',
      p_supported_languages: ['en-US'],
    }),
    'creating the store',
  );
  const refreshed = await backend.request('POST', '/auth/v1/token?grant_type=refresh_token', {
    refresh_token: signup.session.refresh_token,
  });
  backend.token = refreshed.access_token;
  const table = (await backend.tables())[0];
  const live = await openLiveChannel(backend.settings, backend.token);
  backend.token = null;

  const { menu } = await readTable(backend, table.qr_code_token);
  const first = await submitRound(backend, table.qr_code_token, menu, { item: ['Classic Burger Combo', 'French Fries:2'] });
  const second = await submitRound(backend, table.qr_code_token, menu, { random: 2 });
  if (second.order_id !== first.order_id || second.submission_round !== 2) {
    throw new Error(`the second round did not join the first order: ${JSON.stringify(second)}`);
  }
  const call = expectSuccess(
    await backend.rpc('diner_call_staff', { p_token: table.qr_code_token, p_request_type: 'bill' }),
    'the call',
  );
  if (call.table_status !== 'BILL_REQUESTED') throw new Error(`unexpected table status ${call.table_status}`);
  const after = await readTable(backend, table.qr_code_token);
  if (after.order?.lines?.length < 3) throw new Error('the table does not show its order');
  await expectLive(live, 'new order', (m) => m.type === 'ORDER_NEW' && m.record?.id === first.order_id);
  await expectLive(live, 'call', (m) => m.type === 'SERVICE_REQUEST' && m.event_type === 'INSERT');
  await expectLive(live, 'table change', (m) => m.type === 'TABLE_STATUS_CHANGED' && m.record?.id === table.id);
  live.socket.close();
  console.log(`smoke: order ${first.order_number} with 2 rounds, bill requested at table ${table.table_number}`);
}

const COMMANDS = ['tables', 'menu', 'order', 'call', 'watch', 'smoke'];

// The usage is the opening comment of this file.
function usage() {
  const lines = readFileSync(fileURLToPath(import.meta.url), 'utf8').split('\n').slice(1);
  const end = lines.findIndex((line) => !line.startsWith('//'));
  return lines.slice(0, end).map((line) => line.replace(/^\/\/ ?/, '')).join('\n');
}

async function main() {
  const { positionals, values } = parseArgs({
    allowPositionals: true,
    options: {
      help: { type: 'boolean', short: 'h' },
      token: { type: 'string' },
      table: { type: 'string' },
      item: { type: 'string', multiple: true },
      random: { type: 'string' },
      notes: { type: 'string' },
      type: { type: 'string' },
    },
  });
  const command = positionals[0] ?? 'help';
  if (values.help || command === 'help') {
    console.log(usage());
    return 0;
  }
  if (!COMMANDS.includes(command)) {
    console.error(`diner-sim: unknown command '${command}'\n\n${usage()}`);
    return 2;
  }
  const settings = loadSettings();
  if (!settings.VOREL_BACKEND_URL || !settings.VOREL_ANON_KEY) {
    console.error('diner-sim: no local stack settings (.local/stack.env); start it with `make stack`');
    return SKIPPED;
  }
  const backend = new Backend(settings);

  if (command === 'tables') {
    await backend.signIn(settings.VOREL_DEMO_EMAIL, settings.VOREL_DEMO_PASSWORD);
    for (const t of await backend.tables()) {
      console.log(`${t.table_number}\t${t.local ?? ''}\t${t.status}\t${t.qr_code_token}`);
    }
  } else if (command === 'menu') {
    const answer = await readTable(backend, await resolveToken(backend, settings, values));
    console.log(`${answer.merchant.name}, table ${answer.table.table_number} (${answer.table.status})`);
    printMenu(answer.menu);
    if (answer.order) console.log(`open order ${answer.order.order_number}: ${answer.order.status}, ${answer.order.total_amount}`);
  } else if (command === 'order') {
    const token = await resolveToken(backend, settings, values);
    const { menu } = await readTable(backend, token);
    const answer = await submitRound(backend, token, menu, values);
    console.log(`order ${answer.order_number} round ${answer.submission_round} (${answer.status})`);
  } else if (command === 'call') {
    const token = await resolveToken(backend, settings, values);
    const answer = expectSuccess(
      await backend.rpc('diner_call_staff', { p_token: token, p_request_type: values.type ?? 'waiter' }),
      'the call',
    );
    console.log(`${answer.request_type_code} sent; table is ${answer.table_status}`);
  } else if (command === 'watch') {
    await backend.signIn(settings.VOREL_DEMO_EMAIL, settings.VOREL_DEMO_PASSWORD);
    const live = await openLiveChannel(settings, backend.token);
    console.log('watching the demo store\'s live channel; Ctrl+C ends');
    live.socket.onmessage = ({ data }) => data !== 'pong' && console.log(data);
    await new Promise((resolve) => live.socket.addEventListener('close', resolve));
  } else if (command === 'smoke') {
    await smoke(backend);
  }
  return 0;
}

main().then(
  (code) => process.exit(code),
  (error) => {
    const refused = error.cause?.code === 'ECONNREFUSED';
    console.error(refused ? 'diner-sim: the local stack is not running; start it with `make stack`' : `diner-sim: ${error.message}`);
    process.exit(refused ? SKIPPED : 1);
  },
);
