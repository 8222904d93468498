// Drives the stand-in service's monitor hub with the published JavaScript hub client: connect
// with a token, receive VmStatusChanged, invoke methods, survive a dropped connection.
// Usage: node hub_interop.mjs PATH-TO-veltrateam-sim

import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import assert from 'node:assert/strict';
import * as signalR from '@microsoft/signalr';

const simPath = process.argv[2];
if (!simPath) {
  console.error('usage: node hub_interop.mjs PATH-TO-veltrateam-sim');
  process.exit(2);
}

const sim = spawn(simPath, ['--port', '0', '--seed', 'demo', '--test-hooks'], {
  stdio: ['ignore', 'pipe', 'pipe'],
});
let simLog = '';
sim.stderr.on('data', (chunk) => { simLog += chunk; });

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

async function baseAddress() {
  const lines = createInterface({ input: sim.stdout });
  for await (const line of lines) {
    const match = /^listening on (http:\/\/\S+)$/.exec(line);
    if (match) return match[1];
  }
  throw new Error('the stand-in service ended before it listened');
}

async function post(base, path, body, token) {
  const headers = { 'Content-Type': 'application/json', 'X-VeltraTeam-Client': 'admin-web (web)' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(base + path, { method: 'POST', headers, body: JSON.stringify(body ?? {}) });
  const answer = await response.json();
  assert.equal(response.status, 200, `${path}: ${JSON.stringify(answer)}`);
  return answer;
}

// Resolves with the arguments of the next invocation of `target`.
function nextEvent(connection, target) {
  return new Promise((resolve) => {
    const handler = (...args) => {
      connection.off(target, handler);
      resolve(args);
    };
    connection.on(target, handler);
  });
}

async function run() {
  const base = await withTimeout(baseAddress(), 15000, 'the stand-in service to listen');
  const { accessToken } = await post(base, '/api/auth/login', {
    email: 'blake.rivera@northwind.example',
    password: 'AdminDemo-1',
  });
  assert.ok(accessToken, 'sign-in gave no access token');

  let tokenCalls = 0;
  const connection = new signalR.HubConnectionBuilder()
    .withUrl(`${base}/hubs/monitor`, {
      accessTokenFactory: () => {
        tokenCalls += 1;
        return accessToken;
      },
    })
    .withAutomaticReconnect([0, 200, 500, 1000])
    .configureLogging(signalR.LogLevel.Warning)
    .build();

  // Connect with the token.
  await withTimeout(connection.start(), 10000, 'the connection to start');
  assert.equal(connection.state, signalR.HubConnectionState.Connected);
  assert.ok(connection.connectionId, 'no connection id');
  const firstId = connection.connectionId;

  // A status change published for the organisation arrives with its payload.
  const change = { id: 'vm-0041', status: 'Online', lastSeenUtc: '2026-12-16T13:00:00.000Z' };
  const received = nextEvent(connection, 'VmStatusChanged');
  const published = await post(base, '/api/test-hooks/hub/publish',
    { target: 'VmStatusChanged', arguments: [change] }, accessToken);
  assert.equal(published.delivered, 1);
  assert.deepEqual(await withTimeout(received, 5000, 'VmStatusChanged'), [change]);

  // Invocations: a result, a completion error for an unknown method, a send without completion.
  assert.equal(await connection.invoke('Ping', 'hello'), 'hello');
  assert.deepEqual(await connection.invoke('Ping', { nested: [1, 2, 3] }), { nested: [1, 2, 3] });
  await assert.rejects(connection.invoke('NoSuchMethod'), /Method does not exist\./);
  await connection.send('Ping', 'no answer wanted');
  assert.equal(await connection.invoke('Ping', 7), 7);

  // A dropped connection is retried and comes back with a new id and a fresh token.
  const reconnecting = new Promise((resolve) => connection.onreconnecting(resolve));
  const reconnected = new Promise((resolve) => connection.onreconnected(resolve));
  const callsBefore = tokenCalls;
  const dropped = await post(base, '/api/test-hooks/hub/drop', {}, accessToken);
  assert.equal(dropped.dropped, 1);
  await withTimeout(reconnecting, 5000, 'reconnecting');
  const newId = await withTimeout(reconnected, 10000, 'reconnected');
  assert.equal(connection.state, signalR.HubConnectionState.Connected);
  assert.notEqual(newId, firstId);
  assert.ok(tokenCalls > callsBefore, 'the reconnect did not ask for a token');

  // And works as before.
  assert.equal(await connection.invoke('Ping', 'again'), 'again');
  const receivedAgain = nextEvent(connection, 'VmStatusChanged');
  const change2 = { id: 'vm-0042', status: 'Offline' };
  await post(base, '/api/test-hooks/hub/publish',
    { target: 'VmStatusChanged', arguments: [change2] }, accessToken);
  assert.deepEqual(await withTimeout(receivedAgain, 5000, 'VmStatusChanged after reconnect'),
    [change2]);

  await connection.stop();
  assert.equal(connection.state, signalR.HubConnectionState.Disconnected);
}

let failed = false;
try {
  await withTimeout(run(), 60000, 'the whole check');
  console.log('PASS: the published JavaScript hub client works with the stand-in monitor hub');
} catch (error) {
  failed = true;
  console.error(`FAIL: ${error.stack ?? error}`);
  console.error('--- stand-in service log ---');
  console.error(simLog);
} finally {
  sim.kill();
}
process.exit(failed ? 1 : 0);
