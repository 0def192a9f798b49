// Several backend instances over one database behind HAProxy's round robin. Diners order through the
// proxy (each answer names the instance that served it); the store's consoles hold sockets on every
// instance directly, so each event's delay is known for the serving instance and for the others.
// Started by tools/bench-scale/run, which prepares the database and passes VOREL_BENCH_* settings.
import { spawn } from 'node:child_process';
import { createHmac, randomBytes } from 'node:crypto';
import { openSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { availableParallelism, loadavg } from 'node:os';
import { performance } from 'node:perf_hooks';

const env = process.env;
const work = env.VOREL_BENCH_WORK;
const SECONDS = Number(env.VOREL_BENCH_SECONDS ?? 12);
const DINERS = Number(env.VOREL_BENCH_DINERS ?? 24);
const SOCKETS_PER_INSTANCE = 2;
const INSTANCE_COUNTS = [1, 2, 4];
const TICKS_PER_SECOND = 100;

const tableTokens = readFileSync(`${work}/tokens`, 'utf8').split('\n').filter(Boolean);
const jwtSecret = randomBytes(36).toString('base64url');
const anonKey = `bench_${randomBytes(24).toString('hex')}`;
const running = new Set();
process.on('exit', () => running.forEach((child) => child.kill('SIGKILL')));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const load = () => loadavg().map((v) => v.toFixed(2)).join(' ');

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

function consoleToken() {
  const now = Math.floor(Date.now() / 1000);
  const merchant = env.VOREL_BENCH_MERCHANT;
  const part = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
  const body = `${part({ alg: 'HS256', typ: 'JWT' })}.${part({
    sub: merchant, role: 'authenticated', iat: now, exp: now + 3600, app_metadata: { merchant_id: merchant },
  })}`;
  return `${body}.${createHmac('sha256', jwtSecret).update(body).digest('base64url')}`;
}

function start(command, args, extraEnv, log) {
  const base = Object.fromEntries(Object.entries(env).filter(([k]) => !k.startsWith('VOREL_')));
  const fd = openSync(`${work}/${log}`, 'a');
  const child = spawn(command, args, { env: { ...base, ...extraEnv }, stdio: ['ignore', fd, fd] });
  running.add(child);
  child.exited = new Promise((resolve) => child.on('exit', resolve));
  child.exited.then(() => running.delete(child));
  return child;
}

async function stop(children) {
  for (const child of children) child.kill('SIGTERM');
  await Promise.all(children.map((c) => Promise.race([c.exited, sleep(10000).then(() => c.kill('SIGKILL'))])));
}

async function waitForHealth(url, child) {
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`${url} exited during start-up (see ${work})`);
    try {
      if ((await fetch(`${url}/health`)).status === 200) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error(`${url} did not answer within 30 s`);
}

async function startInstances(count, proxyPort) {
  const instances = [];
  for (let i = 0; i < count; i += 1) {
    const port = await freePort();
    const name = `i${i}`;
    const child = start(env.VOREL_BENCH_BACKEND, ['serve'], {
      VOREL_LISTEN: `127.0.0.1:${port}`,
      VOREL_PUBLIC_URL: `http://127.0.0.1:${proxyPort}`,
      VOREL_DATABASE_URL: env.VOREL_BENCH_APP_URL,
      VOREL_JWT_SECRET: jwtSecret,
      VOREL_ANON_KEY: anonKey,
      VOREL_STORAGE_DIR: `${work}/storage`,
      VOREL_INSTANCE: name,
      VOREL_TRUSTED_PROXIES: '127.0.0.1',
      VOREL_MAIL_MODE: 'outbox',
    }, `${name}-${count}.log`);
    instances.push({ name, port, child });
  }
  await Promise.all(instances.map((i) => waitForHealth(`http://127.0.0.1:${i.port}`, i.child)));
  return instances;
}

// HAProxy in HTTP mode: round robin per request, the serving instance named in every answer.
async function startProxy(port, instances) {
  const config = `${work}/haproxy-${instances.length}.cfg`;
  writeFileSync(config, [
    'global', '  maxconn 4096',
    'defaults', '  mode http', '  option forwardfor', '  timeout connect 5s', '  timeout client 60s',
    '  timeout server 60s', '  timeout tunnel 1h',
    'frontend diners', `  bind 127.0.0.1:${port}`, '  default_backend instances',
    'backend instances', '  balance roundrobin', '  http-response set-header X-Served-By %s',
    ...instances.map((i) => `  server ${i.name} 127.0.0.1:${i.port}`), '',
  ].join('\n'));
  const child = start('haproxy', ['-db', '-f', config], {}, `haproxy-${instances.length}.log`);
  await waitForHealth(`http://127.0.0.1:${port}`, child);
  return child;
}

// The record's id is the first "id" after "record": no full parse, so the client keeps up.
function orderIdOf(text) {
  const key = text.indexOf('"id":"', text.indexOf('"record"'));
  return key < 0 ? undefined : text.slice(key + 6, key + 42);
}

function openSocket(instance, token) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`ws://127.0.0.1:${instance.port}/ws`);
    const socket = { instance: instance.name, ws, arrivals: [] };
    const timer = setTimeout(() => reject(new Error(`no admission on ${instance.name} within 20 s`)), 20000);
    ws.onopen = () => ws.send(JSON.stringify({ type: 'auth', token }));
    ws.onerror = () => reject(new Error(`socket to ${instance.name} failed`));
    ws.onclose = () => { socket.closed = true; };
    ws.onmessage = ({ data }) => {
      const at = performance.now();
      if (typeof data !== 'string') return;
      if (data.includes('"ORDER_NEW"')) socket.arrivals.push([orderIdOf(data), at]);
      else if (data.includes('"CONNECTED"')) {
        clearTimeout(timer);
        resolve(socket);
      }
    };
  });
}

// CPU time (seconds) of each group of processes: the backends, PostgreSQL, the proxy, this client.
function cpuSeconds(groups) {
  const stats = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const text = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      // Its own user and system time and its reaped children's: PostgreSQL's connections end within a run.
      const ticks = fields.slice(11, 15).reduce((sum, field) => sum + Number(field), 0);
      stats.set(Number(entry), { ppid: Number(fields[1]), ticks });
    } catch {
      // the process ended meanwhile
    }
  }
  const ticksOf = (pid) => stats.get(pid)?.ticks ?? 0;
  const pg = Number(env.VOREL_BENCH_PG_PID);
  let pgTicks = ticksOf(pg);
  for (const [pid, s] of stats) if (s.ppid === pg) pgTicks += ticksOf(pid);
  const usage = process.cpuUsage();
  return {
    backends: groups.backends.reduce((sum, pid) => sum + ticksOf(pid), 0) / TICKS_PER_SECOND,
    postgres: pgTicks / TICKS_PER_SECOND,
    haproxy: ticksOf(groups.proxy) / TICKS_PER_SECOND,
    'load client': (usage.user + usage.system) / 1e6,
  };
}

function percentile(values, p) {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.round((p / 100) * (sorted.length - 1)))];
}

const fmt = (v) => (Number.isNaN(v) ? '-' : v.toFixed(1));

async function placeOrders(proxyUrl, tokens) {
  const orders = new Map();
  const httpMs = [];
  let refused = 0;
  let next = 0;
  const started = performance.now();
  const deadline = started + SECONDS * 1000;
  const diner = async () => {
    while (performance.now() < deadline && next < tokens.length) {
      const token = tokens[next];
      next += 1;
      const sent = performance.now();
      try {
        const res = await fetch(`${proxyUrl}/db/v1/rpc/diner_submit_round`, {
          method: 'POST',
          headers: { apikey: anonKey, 'content-type': 'application/json' },
          body: JSON.stringify({ p_token: token, p_items: [{ item_id: env.VOREL_BENCH_ITEM, quantity: 1 }], p_notes: '' }),
        });
        const body = await res.json().catch(() => null);
        if (res.status === 200 && body?.success) {
          orders.set(body.order_id, { sent, instance: res.headers.get('x-served-by') });
          httpMs.push(performance.now() - sent);
        } else refused += 1;
      } catch {
        refused += 1;
      }
    }
  };
  await Promise.all(Array.from({ length: DINERS }, diner));
  return { orders, httpMs, refused, seconds: (performance.now() - started) / 1000, usedTokens: next };
}

// Events still on their way are waited for; only those missing after 20 s count as lost.
async function waitForEvents(sockets, orders) {
  const deadline = performance.now() + 20000;
  const expected = orders.size * sockets.length;
  while (performance.now() < deadline) {
    if (sockets.reduce((n, s) => n + s.arrivals.length, 0) >= expected) return;
    await sleep(50);
  }
}

async function runConfiguration(count, tokens) {
  const proxyPort = await freePort();
  const instances = await startInstances(count, proxyPort);
  const proxy = await startProxy(proxyPort, instances);
  const token = consoleToken();
  const sockets = [];
  try {
    for (const instance of instances) {
      for (let i = 0; i < SOCKETS_PER_INSTANCE; i += 1) sockets.push(await openSocket(instance, token));
    }
    const groups = { backends: instances.map((i) => i.child.pid), proxy: proxy.pid };
    const before = cpuSeconds(groups);
    const placed = await placeOrders(`http://127.0.0.1:${proxyPort}`, tokens);
    const after = cpuSeconds(groups);
    await waitForEvents(sockets, placed.orders);
    return { count, ...placed, ...measureEvents(sockets, placed.orders), cpu: busyCores(before, after, placed.seconds),
             closed: sockets.filter((s) => s.closed).length, load: load(), usedTokens: placed.usedTokens };
  } finally {
    sockets.forEach((s) => s.ws.close());
    await stop([proxy, ...instances.map((i) => i.child)]);
  }
}

function measureEvents(sockets, orders) {
  const same = [];
  const other = [];
  let received = 0;
  for (const socket of sockets) {
    const seen = new Set();
    for (const [id, at] of socket.arrivals) {
      const order = orders.get(id);
      if (!order || seen.has(id)) continue;
      seen.add(id);
      received += 1;
      (order.instance === socket.instance ? same : other).push(at - order.sent);
    }
  }
  return { same, other, lost: orders.size * sockets.length - received, receipts: received };
}

function busyCores(before, after, seconds) {
  return Object.fromEntries(Object.keys(before).map((k) => [k, (after[k] - before[k]) / seconds]));
}

function report(r) {
  const rate = r.orders.size / r.seconds;
  console.log(`${r.count} instance${r.count > 1 ? 's' : ''}: ${r.orders.size} orders in ${r.seconds.toFixed(1)} s = ` +
              `${rate.toFixed(1)} orders/s sustained, ${r.refused} requests refused, ${DINERS} diners through HAProxy`);
  console.log(`  order answered (HTTP):             p50 ${fmt(percentile(r.httpMs, 50))} ms  p99 ${fmt(percentile(r.httpMs, 99))} ms`);
  console.log(`  commit -> socket, same instance:   p50 ${fmt(percentile(r.same, 50))} ms  p99 ${fmt(percentile(r.same, 99))} ms  (${r.same.length} receipts)`);
  console.log(`  commit -> socket, other instance:  p50 ${fmt(percentile(r.other, 50))} ms  p99 ${fmt(percentile(r.other, 99))} ms  (${r.other.length} receipts)`);
  console.log(`  events lost: ${r.lost} of ${r.orders.size * r.count * SOCKETS_PER_INSTANCE} (${r.count * SOCKETS_PER_INSTANCE} console sockets, ${r.closed} closed by the server)`);
  const cpu = Object.entries(r.cpu).map(([k, v]) => `${k} ${v.toFixed(2)}`).join(', ');
  const busiest = Object.entries(r.cpu).sort((a, b) => b[1] - a[1])[0][0];
  console.log(`  cores busy: ${cpu} (of ${availableParallelism()}); busiest: ${busiest}; load average ${r.load}`);
  const perOrder = Object.entries(r.cpu).map(([k, v]) => `${k} ${((v * r.seconds * 1000) / r.orders.size).toFixed(2)}`);
  console.log(`  CPU per order (ms): ${perOrder.join(', ')}`);
  if (r.usedTokens >= tableTokensPerRun) console.log('  (ran out of fresh tables before the time was up)');
  return rate;
}

const tableTokensPerRun = Math.floor(tableTokens.length / INSTANCE_COUNTS.length);

console.log(`scale benchmark: ${SECONDS} s per configuration, ${SOCKETS_PER_INSTANCE} console sockets per instance, ` +
            `machine load average ${load()} on ${availableParallelism()} cores`);
console.log('  delays run from the diner sending its order, so they include the order\'s own HTTP round trip');
const results = [];
for (const [n, count] of INSTANCE_COUNTS.entries()) {
  const result = await runConfiguration(count, tableTokens.slice(n * tableTokensPerRun, (n + 1) * tableTokensPerRun));
  result.rate = report(result);
  results.push(result);
}

const one = results[0].rate;
const check = (ok) => (ok ? 'met' : 'NOT met');
console.log('targets:');
for (const r of results.slice(1)) {
  const ratio = r.rate / one;
  const p99 = percentile(r.other, 99) / percentile(r.same, 99);
  console.log(`  ${r.count} instances: throughput ${ratio.toFixed(2)}x one instance` +
              `${r.count === 2 ? ` (target >= 1.6x: ${check(ratio >= 1.6)})` : ''}; ` +
              `cross-instance p99 ${p99.toFixed(2)}x same-instance (target <= 1.5x: ${check(p99 <= 1.5)})`);
}
const lost = results.reduce((n, r) => n + r.lost, 0);
console.log(`  events lost in all runs: ${lost} (target 0: ${check(lost === 0)})`);
console.log(`machine load average at the end: ${load()}`);
