// Starts the plugin browser on a copy of the staged sample and opens its page
// in Debian's Chromium, headless. Shared by the page tests and the speed script.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repositoryRoot = path.resolve(here, '../../../..');
export const buildDir = path.resolve(process.env.KX_BUILD_DIR || path.join(repositoryRoot, 'build/release'));
export const chromiumPath = process.env.KX_CHROMIUM || '/usr/bin/chromium';

// A fresh copy of the staged sample project (its plugins and their binaries included).
export function copySampleProject() {
	const root = fs.mkdtempSync(path.join(os.tmpdir(), 'plugin-browser-'));
	fs.cpSync(path.join(buildDir, 'Samples/SampleGame'), path.join(root, 'SampleGame'), { recursive: true });
	return { root, projectFile: path.join(root, 'SampleGame/SampleGame.kproject') };
}

// Runs the program and waits for the address it prints.
export function startBrowserServer(projectFile, { engineDir = path.join(buildDir, 'Engine'), extraArguments = [] } = {}) {
	const program = path.join(buildDir, 'Binaries/PluginBrowser');
	const child = spawn(program, [`-project=${projectFile}`, `-enginedir=${engineDir}`, '-unattended', ...extraArguments],
		{ stdio: ['ignore', 'pipe', 'pipe'] });
	let output = '';
	return new Promise((resolve, reject) => {
		const timer = setTimeout(() => { child.kill(); reject(new Error(`PluginBrowser printed no address:\n${output}`)); }, 60000);
		const onData = (chunk) => {
			output += chunk;
			const found = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(output);
			if (found) {
				clearTimeout(timer);
				resolve({ child, address: found[1], output: () => output });
			}
		};
		child.stdout.on('data', onData);
		child.stderr.on('data', (chunk) => { output += chunk; });
		child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`PluginBrowser ended (${code}):\n${output}`)); });
	});
}

export async function stopBrowserServer(server) {
	if (server && server.child.exitCode === null) {
		const ended = new Promise((resolve) => server.child.once('exit', resolve));
		server.child.kill('SIGTERM');
		await ended;
	}
}

export async function launchChromium() {
	// The sandbox needs user namespaces that root (as in CI) does not get.
	const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
	return chromium.launch({ executablePath: chromiumPath, headless: true, args });
}
