// Descriptor texts are shown as text: a plugin whose names and description
// carry markup neither runs script nor changes the page.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { copySampleProject, launchChromium, startBrowserServer, stopBrowserServer } from './browser-harness.mjs';

const hostileText = '<img src=x onerror="window.kxInjected = true"><script>window.kxInjected = true</script>';

let sample;
let server;
let browser;
let page;

before(async () => {
	sample = copySampleProject();
	const folder = path.join(sample.root, 'SampleGame/Plugins/Markup');
	fs.mkdirSync(folder, { recursive: true });
	fs.writeFileSync(path.join(folder, 'Markup.kplugin'), JSON.stringify({
		FileVersion: 3,
		Version: 1,
		VersionName: hostileText,
		FriendlyName: hostileText,
		Description: hostileText,
		Category: hostileText,
		EnabledByDefault: true,
	}, null, '\t'));
	server = await startBrowserServer(sample.projectFile);
	browser = await launchChromium();
	page = await browser.newPage();
	page.setDefaultTimeout(10000);
});

after(async () => {
	await browser?.close();
	await stopBrowserServer(server);
	if (sample) {
		fs.rmSync(sample.root, { recursive: true, force: true });
	}
});

test('markup in a descriptor is shown as text and runs nothing', async () => {
	await page.goto(server.address);
	await page.waitForSelector('body[data-ready="true"]');
	const row = page.locator('.row[data-name="Markup"]');
	assert.equal(await row.locator('.names strong').textContent(), hostileText);
	await row.locator('.names').click();
	await page.locator('#details h2').waitFor();
	assert.equal(await page.locator('#details h2').textContent(), hostileText);
	await page.locator('#graph g.node.selected[data-name="Markup"]').waitFor({ state: 'attached' });
	assert.equal(await page.evaluate(() => document.querySelectorAll('img, #list script, #details script').length), 0);
	assert.equal(await page.evaluate(() => window.kxInjected), undefined);
});
