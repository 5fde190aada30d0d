// The plugin browser's page: the list with search, filters and sorting, the
// details of the selected plugin, the switches, and the dependency graph.

import * as api from './api.js';
import { renderDetails } from './details.js';
import { drawGraph } from './graph.js';
import { PluginList } from './plugin-list.js';

const $ = (id) => document.getElementById(id);

const view = {
	session: null,
	plugins: [],
	sorted: [],
	sortKey: '',
	selected: '',
	graph: { nodes: [], edges: [] },
	// A switch the server refused because the file changed on disk; kept until the user decides.
	pending: null,
};

// What the speed script reads: the first view's time and the last search's.
window.kxTimings = { firstViewMs: 0, lastSearchMs: 0, searches: 0 };

const list = new PluginList($('list'), $('list-spacer'), {
	onSelect: (name) => select(name),
	onSwitch: (name, enabled) => working(() => switchPlugin(name, enabled)),
});

// Writes and the refresh after them count as work in progress; the page's
// body says so while any runs, so that tests and scripts know when it is settled.
let inFlight = 0;
async function working(action) {
	inFlight += 1;
	document.body.dataset.busy = 'true';
	try {
		return await action();
	} finally {
		inFlight -= 1;
		if (inFlight === 0) {
			delete document.body.dataset.busy;
		}
	}
}

function showError(message) {
	$('error-text').textContent = message;
	$('error-banner').hidden = false;
}

function showProjectState(state) {
	view.session = { ...view.session, ...state };
	$('restart-banner').hidden = !state.restartRequired;
	const undo = $('undo');
	undo.disabled = !state.canUndo;
	undo.textContent = state.canUndo ? `Undo: ${state.undoDescription}` : 'Undo';
	$('project').textContent = state.hasProject ? state.projectFile : 'No project: plugins can be browsed, not switched';
}

// The list comes as rows under named columns; each becomes an object with its search keys.
function prepare(columns, rows) {
	const plugins = rows.map((row) => {
		const plugin = {};
		columns.forEach((column, index) => { plugin[column] = row[index]; });
		return plugin;
	});
	for (const plugin of plugins) {
		plugin.searchText = `${plugin.name}\n${plugin.friendlyName}\n${plugin.description}`.toLowerCase();
		plugin.nameKey = plugin.name.toLowerCase();
		plugin.categoryKey = plugin.category.toLowerCase();
	}
	return plugins;
}

function sortPlugins(key) {
	const byName = (a, b) => (a.nameKey < b.nameKey ? -1 : a.nameKey > b.nameKey ? 1 : 0);
	const compare = key === 'category'
		? (a, b) => (a.categoryKey < b.categoryKey ? -1 : a.categoryKey > b.categoryKey ? 1 : byName(a, b))
		: byName;
	view.sorted = [...view.plugins].sort(compare);
	view.sortKey = key;
}

function applyFilters() {
	const started = performance.now();
	const words = $('search').value.toLowerCase().split(/\s+/).filter(Boolean);
	const category = $('category').value;
	const state = $('state').value;
	if (view.sortKey !== $('sort').value) {
		sortPlugins($('sort').value);
	}
	const shown = view.sorted.filter((plugin) => (!category || plugin.category === category)
		&& (!state || plugin.state === state)
		&& words.every((word) => plugin.searchText.includes(word)));
	list.setItems(shown);
	$('count').textContent = shown.length === view.plugins.length ? `${shown.length} plugins` : `${shown.length} of ${view.plugins.length} plugins`;
	return performance.now() - started;
}

function fillCategories(categories) {
	const select = $('category');
	const current = select.value;
	const options = [new Option('All categories', '')];
	for (const category of categories) {
		options.push(new Option(category || '(no category)', category));
	}
	select.replaceChildren(...options);
	select.value = categories.includes(current) ? current : '';
}

// What start-up did not do as asked: requests that changed nothing, and a failure that stopped it.
function showStartupNotes(body) {
	const notes = (body.ineffectiveRequests || []).map((request) => `${request.request} changed nothing: ${request.reason}.`);
	if (body.failedPlugin) {
		notes.unshift(`Start-up stopped at ${body.failedPlugin}: ${body.failureMessage}`);
	}
	$('notes-text').textContent = notes.join(' ');
	$('notes-banner').hidden = notes.length === 0;
}

async function loadPlugins(listRequest = api.listPlugins()) {
	const body = await listRequest;
	performance.mark('kx-list-parsed');
	view.plugins = prepare(body.columns, body.plugins);
	view.sortKey = '';
	fillCategories(body.categories);
	showProjectState(body);
	showStartupNotes(body);
	performance.mark('kx-list-prepared');
	applyFilters();
}

async function loadGraph() {
	view.graph = await api.dependencyGraph();
	drawGraph($('graph'), view.graph, view.selected);
}

async function select(name) {
	view.selected = name;
	list.setSelected(name);
	drawGraph($('graph'), view.graph, name);
	try {
		const details = await api.pluginDetails(name);
		if (view.selected === name) {
			renderDetails($('details'), details, { onSwitch: (plugin, enabled) => working(() => switchPlugin(plugin, enabled)) });
		}
	} catch (error) {
		showError(error.message);
	}
}

// After a write: the list (the project's settings), the details and the banners.
async function refresh() {
	await loadPlugins();
	if (view.selected) {
		await select(view.selected);
	}
}

async function switchPlugin(name, enabled) {
	list.setBusy(name, true);
	try {
		showProjectState(await api.switchPlugin(name, enabled));
		view.pending = null;
		$('conflict-banner').hidden = true;
	} catch (error) {
		if (error.conflict) {
			view.pending = { name, enabled };
			$('conflict-text').textContent = `${error.message} Your change: ${name} switched ${enabled ? 'on' : 'off'}.`;
			$('conflict-banner').hidden = false;
		} else {
			showError(error.message);
		}
	} finally {
		list.setBusy(name, false);
	}
	await refresh();
}

async function resolveConflict(applyMine) {
	const pending = view.pending;
	try {
		showProjectState(await api.reloadProject());
		$('conflict-banner').hidden = true;
		view.pending = null;
		if (applyMine && pending) {
			await switchPlugin(pending.name, pending.enabled);
			return;
		}
	} catch (error) {
		showError(error.message);
	}
	await refresh();
}

async function undo() {
	try {
		showProjectState(await api.undoLastChange());
	} catch (error) {
		if (error.conflict) {
			$('conflict-text').textContent = `${error.message} Nothing was undone.`;
			$('conflict-banner').hidden = false;
		} else {
			showError(error.message);
		}
	}
	await refresh();
}

function wireControls() {
	$('search').addEventListener('input', () => {
		window.kxTimings.lastSearchMs = applyFilters();
		window.kxTimings.searches += 1;
	});
	for (const id of ['category', 'state', 'sort']) {
		$(id).addEventListener('change', () => applyFilters());
	}
	$('undo').addEventListener('click', () => working(undo));
	$('conflict-apply').addEventListener('click', () => working(() => resolveConflict(true)));
	$('conflict-discard').addEventListener('click', () => working(() => resolveConflict(false)));
	$('error-close').addEventListener('click', () => { $('error-banner').hidden = true; });
}

async function start() {
	wireControls();
	try {
		// The list does not wait for the session: both requests go out at once.
		const listRequest = api.listPlugins();
		view.session = await api.openSession();
		showProjectState(view.session);
		await loadPlugins(listRequest);
		window.kxTimings.firstViewMs = performance.now();
		document.body.dataset.ready = 'true';
		await loadGraph();
	} catch (error) {
		showError(`The plugin list could not be loaded: ${error.message}`);
	}
}

start();
