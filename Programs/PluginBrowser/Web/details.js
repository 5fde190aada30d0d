// The details panel of one plugin. Every text from a descriptor goes in as
// text, never as markup.

import { LOCATION_LABELS, STATE_LABELS } from './plugin-list.js';

function element(tag, text, className) {
	const node = document.createElement(tag);
	if (text !== undefined && text !== null) {
		node.textContent = String(text);
	}
	if (className) {
		node.className = className;
	}
	return node;
}

function section(title, ...children) {
	const part = element('section', undefined, 'part');
	part.append(element('h3', title), ...children);
	return part;
}

function table(headings, rows) {
	if (rows.length === 0) {
		return element('p', 'None.', 'muted');
	}
	const grid = element('table');
	const head = element('tr');
	head.append(...headings.map((heading) => element('th', heading)));
	grid.append(head);
	for (const cells of rows) {
		const line = element('tr');
		line.append(...cells.map((cell) => (cell instanceof Node ? wrap(cell) : element('td', cell))));
		grid.append(line);
	}
	return grid;
}

function wrap(node) {
	const cell = element('td');
	cell.append(node);
	return cell;
}

const yesNo = (value) => (value ? 'yes' : 'no');

const SOURCE_LABELS = {
	CommandLineEnable: 'the command line (-EnablePlugins=)',
	CommandLineEnableAll: 'the command line (-EnableAllPlugins)',
	CommandLineDisable: 'the command line (-DisablePlugins=)',
	ProjectReference: "the project's reference",
	EnabledByDefault: 'its own default',
	Dependency: 'a plugin that needs it',
	RunTimeMount: 'a mount while the engine runs',
};

function valueText(value) {
	return typeof value === 'string' ? value : JSON.stringify(value);
}

function moduleStatus(module) {
	if (module.outcome && module.outcome !== 'Pending') {
		return module.reason ? `${module.outcome}: ${module.reason}` : module.outcome;
	}
	if (module.loaded) {
		return 'loaded';
	}
	return module.forThisTarget ? 'not loaded' : 'not for this target';
}

export function renderDetails(container, plugin, { onSwitch }) {
	const title = element('header', undefined, 'details-title');
	title.append(element('h2', plugin.friendlyName || plugin.name), element('span', `${plugin.name} ${plugin.versionName}`.trim(), 'muted'));

	const stateLine = element('p', undefined, 'state-line');
	stateLine.append(element('span', STATE_LABELS[plugin.state] || plugin.state, `state ${plugin.state}`),
		element('span', plugin.reason ? `Why: ${plugin.reason}` : 'No reason recorded for this state.', 'reason'));

	const switchLabel = element('label', undefined, 'details-switch');
	const toggle = element('input');
	toggle.type = 'checkbox';
	toggle.className = 'switch';
	toggle.checked = plugin.projectEnabled;
	toggle.addEventListener('change', () => onSwitch(plugin.name, toggle.checked));
	switchLabel.append(toggle, element('span', plugin.referenced ? 'Enabled in this project (the project names it)' : 'Enabled in this project (by default: the project does not name it)'));

	const facts = element('dl', undefined, 'facts');
	const addFact = (name, value) => {
		if (value !== undefined && value !== null && value !== '') {
			facts.append(element('dt', name), element('dd', value));
		}
	};
	addFact('Description', plugin.description);
	addFact('Category', plugin.category);
	addFact('Found in', LOCATION_LABELS[plugin.location] || plugin.location);
	addFact('Descriptor', plugin.descriptorPath);
	addFact('Running now', plugin.enabledNow ? 'enabled' : 'not enabled');
	if (plugin.origin && plugin.origin.source !== 'None') {
		const source = SOURCE_LABELS[plugin.origin.source] || plugin.origin.source;
		addFact('Requested by', plugin.origin.where ? `${source}, in ${plugin.origin.where}` : source);
		if (plugin.origin.chain.length > 1) {
			addFact('Chain', plugin.origin.chain.join(' → '));
		}
	}
	if (plugin.neededBy && plugin.neededBy.length > 0) {
		addFact('Needed by', plugin.neededBy.join(', '));
	}
	addFact('Question answered', plugin.answer);

	const modules = table(['Module', 'Host type', 'Loading phase', 'Status'],
		plugin.modules.map((module) => [module.name, module.hostType, module.loadingPhase, moduleStatus(module)]));
	const references = table(['Plugin', 'Enabled', 'Optional', 'Found', 'Running'],
		plugin.references.map((reference) => [reference.name + (reference.version !== undefined ? ` (version ${reference.version})` : ''),
			yesNo(reference.enabled), yesNo(reference.optional), yesNo(reference.found), yesNo(reference.targetEnabled)]));
	const localization = table(['Target', 'Loading policy'],
		plugin.localizationTargets.map((target) => [target.name, target.loadingPolicy]));
	const versions = table(['Version', 'Descriptor', 'Chosen', 'Why'],
		plugin.versions.map((version) => [`${version.versionName} (${version.version})`, version.descriptorPath,
			version.chosen ? 'chosen' : '', version.reason]));

	const parts = [title, stateLine, switchLabel, facts,
		section('Modules', modules), section('Plugin references', references),
		section('Localization targets', localization), section('Versions found', versions)];

	if (plugin.findings) {
		const findings = plugin.findings.length === 0
			? element('p', 'The descriptor passes validation.', 'muted')
			: table(['Line', 'Column', 'Severity', 'Finding'],
				plugin.findings.map((finding) => [finding.line || '', finding.column || '', finding.severity,
					finding.pointer ? `${finding.message} (${finding.pointer})` : finding.message]));
		parts.push(section('Validation findings', findings));
	}

	const members = element('details', undefined, 'members');
	members.append(element('summary', 'Descriptor members'));
	if (plugin.descriptor) {
		members.append(table(['Member', 'Value'], Object.entries(plugin.descriptor).map(([name, value]) => [name, valueText(value)])));
	} else {
		members.append(element('p', 'The descriptor file could not be read now.', 'muted'));
	}
	members.open = true;
	parts.push(members);

	container.replaceChildren(...parts);
}
