// The plugin browser's page in a real browser, on a copy of the sample: the
// list, search, details, switching a plugin off (the project file on disk
// changes, the banner shows), undo (the file comes back byte for byte), and a
// change made on disk meanwhile (a conflict: nothing is overwritten).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { buildDir, copySampleProject, launchChromium, startBrowserServer, stopBrowserServer } from './browser-harness.mjs';

const artifactDir = process.env.KX_ARTIFACT_DIR || path.join(buildDir, 'Testing/Artifacts');

let sample;
let server;
let browser;
let page;
let originalBytes;

const projectText = () => fs.readFileSync(sample.projectFile, 'utf8');
const projectJson = () => JSON.parse(projectText());
const reference = (name) => projectJson().Plugins.find((entry) => entry.Name === name);
const row = (name) => page.locator(`.row[data-name="${name}"]`);
const shownNames = () => page.locator('.row').evaluateAll((rows) => rows.map((r) => r.dataset.name));
// The sample may gain plugins; the tests name the five it always has.
async function waitForShown(included, excluded = []) {
	await page.waitForFunction(([inside, outside]) => {
		const names = [...document.querySelectorAll('.row')].map((r) => r.dataset.name);
		return inside.every((name) => names.includes(name)) && !outside.some((name) => names.includes(name));
	}, [included, excluded]);
}
// Every write is followed by a refresh of the list; the page marks its body busy until both are done.
const settled = () => page.waitForSelector('body:not([data-busy])', { state: 'attached' });

before(async () => {
	sample = copySampleProject();
	originalBytes = fs.readFileSync(sample.projectFile);
	// A request that names no plugin: start-up says it changed nothing.
	server = await startBrowserServer(sample.projectFile, { extraArguments: ['-DisablePlugins=NoSuchPlugin'] });
	browser = await launchChromium();
	page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
	page.setDefaultTimeout(10000);
	page.on('pageerror', (error) => { throw error; });
});

after(async () => {
	await browser?.close();
	await stopBrowserServer(server);
	if (sample) {
		fs.rmSync(sample.root, { recursive: true, force: true });
	}
});

test('the main view lists every discovered plugin', async () => {
	await page.goto(server.address);
	await page.waitForSelector('body[data-ready="true"]');
	for (const name of ['ArenaRules', 'LevelTools', 'OnlineCore', 'SoundBank', 'SpectatorHud']) {
		await row(name).waitFor();
	}
	const listed = await (await fetch(`${server.address}api/plugins`)).json();
	assert.equal(await page.locator('#count').textContent(), `${listed.plugins.length} plugins`);
	assert.equal(await row('LevelTools').locator('.state').textContent(), 'Disabled');
	assert.equal(await row('ArenaRules').locator('.location').textContent(), 'Project');
	assert.equal(await row('SoundBank').locator('.switch').isChecked(), true);
	assert.equal(await page.locator('#restart-banner').isVisible(), false);
	// The graph of the enabled set: ArenaRules needs OnlineCore.
	await page.locator('#graph path.edge[data-from="ArenaRules"][data-to="OnlineCore"]').waitFor({ state: 'attached' });
	fs.mkdirSync(artifactDir, { recursive: true });
	await page.screenshot({ path: path.join(artifactDir, 'plugin-browser-main.png') });
});

test('each state says why, on hover and in the details', async () => {
	// SpectatorHud is enabled by the project, whose reference denies the server target.
	const state = row('SpectatorHud').locator('.state');
	assert.equal(await state.textContent(), 'Disabled');
	const reason = await state.getAttribute('title');
	assert.ok(reason && reason !== 'No reason recorded', reason);
	await row('SpectatorHud').locator('.names').click();
	await page.locator('#details h2', { hasText: 'Spectator HUD' }).waitFor();
	assert.equal(await page.locator('#details .reason').textContent(), `Why: ${reason}`);
	assert.match(await page.locator('#notes-banner').textContent(), /-DisablePlugins=NoSuchPlugin changed nothing/);
});

test('search narrows the list by name, friendly name and description', async () => {
	// "arena" is in ArenaRules' name and in LevelTools' description ("arenas").
	const everyone = ['ArenaRules', 'LevelTools', 'OnlineCore', 'SoundBank', 'SpectatorHud'];
	await page.fill('#search', 'arena');
	await waitForShown(['ArenaRules', 'LevelTools'], ['OnlineCore', 'SoundBank', 'SpectatorHud']);
	// Every word must match, in any of the three texts.
	await page.fill('#search', 'rules arena');
	await waitForShown(['ArenaRules'], ['LevelTools', 'OnlineCore', 'SoundBank', 'SpectatorHud']);
	// "Spectator HUD" is the friendly name.
	await page.fill('#search', 'spectator hud');
	await waitForShown(['SpectatorHud'], ['ArenaRules', 'LevelTools', 'OnlineCore', 'SoundBank']);
	// "Streams banks of sounds" is only in SoundBank's description.
	await page.fill('#search', 'streams banks');
	await waitForShown(['SoundBank'], ['ArenaRules', 'LevelTools', 'OnlineCore', 'SpectatorHud']);
	await page.fill('#search', 'no plugin says this');
	await page.waitForFunction(() => document.querySelectorAll('.row').length === 0);
	await page.fill('#search', '');
	await waitForShown(everyone);
});

test('filters by category and state, and sorts by category', async () => {
	await page.selectOption('#state', 'disabled');
	await page.waitForFunction(() => [...document.querySelectorAll('.row')].every((r) => r.querySelector('.state').textContent === 'Disabled'));
	await page.selectOption('#state', '');
	await page.selectOption('#category', 'Online');
	await waitForShown(['OnlineCore'], ['ArenaRules', 'SoundBank']);
	assert.ok((await page.locator('.row .category').allTextContents()).every((category) => category === 'Online'));
	await page.selectOption('#category', '');
	await page.selectOption('#sort', 'category');
	const categoriesInOrder = await page.evaluate(() => [...document.querySelectorAll('.row')]
		.sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top)).map((r) => r.querySelector('.category').textContent.toLowerCase()));
	assert.deepEqual(categoriesInOrder, [...categoriesInOrder].sort());
	await page.selectOption('#sort', 'name');
	assert.ok((await shownNames()).length >= 5);
});

test('the details show modules, references, localization targets and descriptor members', async () => {
	await row('ArenaRules').locator('.names').click();
	const details = page.locator('#details');
	await details.locator('h2', { hasText: 'Arena Rules' }).waitFor();
	const modules = details.locator('section.part', { hasText: 'Modules' });
	await modules.locator('td', { hasText: 'PreDefault' }).waitFor();
	assert.match(await modules.textContent(), /ArenaRulesEditor.*Editor.*Default.*not for this target/);
	assert.match(await details.locator('section.part', { hasText: 'Plugin references' }).textContent(), /OnlineCore/);
	assert.match(await details.locator('section.part', { hasText: 'Localization targets' }).textContent(), /ArenaRules.*Always/);
	assert.match(await details.locator('details.members').textContent(), /StudioNotes/);
	await details.locator('section.part', { hasText: 'Validation findings' }).waitFor();
	// The chain to the selected plugin is highlighted in the graph.
	await page.locator('#graph g.node.selected[data-name="ArenaRules"]').waitFor();
	await row('OnlineCore').locator('.names').click();
	await page.locator('#graph path.edge.chain[data-from="ArenaRules"][data-to="OnlineCore"]').waitFor({ state: 'attached' });
});

test('switching a plugin off saves the project file and shows the banner', async () => {
	assert.equal(reference('SoundBank').Enabled, true);
	await row('SoundBank').locator('.switch').click();
	await settled();
	await page.locator('#restart-banner').waitFor({ state: 'visible' });
	assert.match(await page.locator('#restart-banner').textContent(), /restart required/);
	// SoundBank is off unless the project asks for it, so its reference goes.
	assert.equal(reference('SoundBank'), undefined);
	assert.deepEqual(projectJson().Plugins.map((entry) => entry.Name),
		JSON.parse(originalBytes.toString('utf8')).Plugins.map((entry) => entry.Name).filter((name) => name !== 'SoundBank'));
	assert.equal(await row('SoundBank').locator('.switch').isChecked(), false);
	assert.match(await page.locator('#undo').textContent(), /SoundBank switched off/);
});

test('undo puts the project file back byte for byte', async () => {
	await page.click('#undo');
	await settled();
	await page.locator('#restart-banner').waitFor({ state: 'hidden' });
	assert.ok(fs.readFileSync(sample.projectFile).equals(originalBytes));
	assert.equal(await row('SoundBank').locator('.switch').isChecked(), true);
	assert.equal(await page.locator('#undo').isDisabled(), true);
});

test('a change made on disk meanwhile is never overwritten', async () => {
	// Someone else adds a target platform while the page is open.
	const edited = projectJson();
	edited.TargetPlatforms.push('LinuxArm64Server');
	const editedText = JSON.stringify(edited, null, '\t');
	fs.writeFileSync(sample.projectFile, editedText);

	await row('LevelTools').locator('.switch').click();
	await settled();
	await page.locator('#conflict-banner').waitFor({ state: 'visible' });
	assert.match(await page.locator('#conflict-text').textContent(), /changed on disk.*LevelTools switched on/s);
	assert.equal(projectText(), editedText);
	assert.equal(await row('LevelTools').locator('.switch').isChecked(), false);

	// Reading the file again and applying the change keeps both.
	await page.click('#conflict-apply');
	await settled();
	await page.locator('#conflict-banner').waitFor({ state: 'hidden' });
	await page.locator('#restart-banner').waitFor({ state: 'visible' });
	// LevelTools is enabled by default, so switching it on drops the reference that turned it off.
	const saved = projectJson();
	assert.equal(saved.Plugins.find((entry) => entry.Name === 'LevelTools'), undefined);
	assert.ok(saved.TargetPlatforms.includes('LinuxArm64Server'));
	assert.equal(await row('LevelTools').locator('.switch').isChecked(), true);
});
