// The plugin browser's speed with many plugins: a generated project with
// COUNT plugins (default 10 000), the program started on it, and the page
// opened in headless Chromium. Prints the time to the first view (navigation
// start to the list drawn, the plugin list fetched on the way) and the time of
// searches (typing to the next drawn frame), each the median of several runs.
// Usage: node bench-browser.mjs [count]   (Scripts/bench-browser.sh builds first)

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir, launchChromium, startBrowserServer, stopBrowserServer } from './browser-harness.mjs';

const count = Number(process.argv[2] || 10000);
const runs = 5;
const categories = ['Audio', 'Gameplay', 'Online', 'Rendering', 'Physics', 'AI', 'UI', 'Networking', 'Animation', 'Editor', 'Tools', 'Analytics'];
const words = ['arena', 'sound', 'match', 'voice', 'light', 'shadow', 'path', 'crowd', 'replay', 'score', 'lobby', 'weather', 'vehicle', 'inventory'];

function generateProject(root) {
	const project = path.join(root, 'Bench');
	for (let index = 0; index < count; ++index) {
		const name = `BenchPlugin${String(index).padStart(5, '0')}`;
		const enabledByDefault = index % 10 === 0;
		const descriptor = {
			FileVersion: 3,
			Version: 1 + (index % 7),
			VersionName: `1.${index % 7}`,
			FriendlyName: `Bench ${words[index % words.length]} ${index}`,
			Description: `Generated plugin ${index}: ${words[(index * 7) % words.length]} and ${words[(index * 3) % words.length]} services.`,
			Category: categories[index % categories.length],
			CreatedBy: 'Bench',
			EnabledByDefault: enabledByDefault,
			CanContainContent: false,
			Installed: false,
			// Chains of ten among the plugins enabled by default.
			Plugins: enabledByDefault && index % 100 !== 0 ? [{ Name: `BenchPlugin${String(index - 10).padStart(5, '0')}`, Enabled: true }] : [],
		};
		const folder = path.join(project, 'Plugins', categories[index % categories.length], name);
		fs.mkdirSync(folder, { recursive: true });
		fs.writeFileSync(path.join(folder, `${name}.kplugin`), JSON.stringify(descriptor, null, '\t'));
	}
	const projectFile = path.join(project, 'Bench.kproject');
	fs.writeFileSync(projectFile, JSON.stringify({ FileVersion: 3, EngineAssociation: '1.0', Plugins: [{ Name: 'BenchPlugin00001', Enabled: true }] }, null, '\t'));
	return projectFile;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'plugin-browser-bench-'));
let server;
let browser;
try {
	const projectFile = generateProject(root);
	let started = performance.now();
	server = await startBrowserServer(projectFile);
	const startupMs = performance.now() - started;

	started = performance.now();
	const listResponse = await fetch(`${server.address}api/plugins`);
	const listBytes = (await listResponse.arrayBuffer()).byteLength;
	const listMs = performance.now() - started;

	browser = await launchChromium();
	const firstViews = [];
	let page;
	for (let run = 0; run < runs; ++run) {
		page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
		await page.goto(server.address);
		await page.waitForSelector('body[data-ready="true"]', { timeout: 60000 });
		const rows = await page.locator('.row').count();
		if (rows === 0) {
			throw new Error('the list drew no rows');
		}
		firstViews.push(await page.evaluate(() => window.kxTimings.firstViewMs));
		if (run === 0 || process.env.KX_BENCH_VERBOSE) {
			const parts = await page.evaluate(() => {
				const timing = (name) => performance.getEntriesByType('resource').find((entry) => entry.name.endsWith(name));
				const navigation = performance.getEntriesByType('navigation')[0];
				const list = timing('/api/plugins');
				const mark = (name) => performance.getEntriesByName(name)[0]?.startTime ?? NaN;
				return { documentDone: navigation.domContentLoadedEventEnd, listRequested: list.requestStart, listReceived: list.responseEnd,
					parsed: mark('kx-list-parsed'), prepared: mark('kx-list-prepared') };
			});
			console.log(`  run ${run}: page loaded ${parts.documentDone.toFixed(0)} ms, list requested ${parts.listRequested.toFixed(0)} ms, received ${parts.listReceived.toFixed(0)} ms, parsed ${parts.parsed.toFixed(0)} ms, prepared ${parts.prepared.toFixed(0)} ms, drawn ${firstViews.at(-1).toFixed(0)} ms`);
		}
		if (run < runs - 1) {
			await page.close();
		}
	}

	// Each search: the query typed, until the next frame is drawn.
	const queries = ['arena', 'voice lobby', 'BenchPlugin09', 'weather 77', 'no such plugin', 'services', ''];
	const searches = [];
	for (let round = 0; round < runs; ++round) {
		for (const query of queries) {
			searches.push(await page.evaluate(async (text) => {
				const input = document.getElementById('search');
				const begin = performance.now();
				input.value = text;
				input.dispatchEvent(new Event('input'));
				await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
				return performance.now() - begin;
			}, query));
		}
	}
	const filterOnly = await page.evaluate(() => window.kxTimings.lastSearchMs);

	console.log(`plugins: ${count}`);
	console.log(`program start to address printed (discovery and configuration included): ${startupMs.toFixed(0)} ms`);
	console.log(`GET /api/plugins: ${listMs.toFixed(0)} ms, ${(listBytes / 1e6).toFixed(1)} MB`);
	console.log(`first view (navigation start to the list drawn), median of ${runs}: ${median(firstViews).toFixed(0)} ms (runs: ${firstViews.map((v) => v.toFixed(0)).join(', ')})`);
	console.log(`search (typed to the next drawn frame), median of ${searches.length}: ${median(searches).toFixed(1)} ms, slowest ${Math.max(...searches).toFixed(1)} ms`);
	console.log(`last search's filtering and list drawing alone: ${filterOnly.toFixed(1)} ms`);
} finally {
	await browser?.close();
	await stopBrowserServer(server);
	fs.rmSync(root, { recursive: true, force: true });
}
