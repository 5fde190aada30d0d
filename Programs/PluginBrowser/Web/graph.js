// The dependency graph of the enabled plugins, drawn as SVG in layers: the
// plugins nothing needs on the left, each plugin one column right of the
// furthest plugin that needs it. The chain that leads to the selected plugin
// (every plugin that needs it, directly or not) is highlighted.

const SVG = 'http://www.w3.org/2000/svg';
const NODE_WIDTH = 170;
const NODE_HEIGHT = 30;
const COLUMN_GAP = 70;
const ROW_GAP = 14;
// Beyond this many plugins only the selected plugin's neighbourhood is drawn.
const MAX_DRAWN = 300;

function svgElement(tag, attributes) {
	const node = document.createElementNS(SVG, tag);
	for (const [name, value] of Object.entries(attributes || {})) {
		node.setAttribute(name, String(value));
	}
	return node;
}

// The plugins that need Name, directly or through others.
function chainTo(name, needersOf) {
	const chain = new Set();
	const work = [name];
	while (work.length > 0) {
		for (const needer of needersOf.get(work.pop()) || []) {
			if (!chain.has(needer)) {
				chain.add(needer);
				work.push(needer);
			}
		}
	}
	return chain;
}

// The plugins Name needs, directly or through others.
function needsOf(name, needed) {
	const reached = new Set();
	const work = [name];
	while (work.length > 0) {
		for (const next of needed.get(work.pop()) || []) {
			if (!reached.has(next)) {
				reached.add(next);
				work.push(next);
			}
		}
	}
	return reached;
}

// Longest-path layers over the edges (needer → needed); a cycle's members
// keep the layer they had when the cycle was met.
function layers(names, needed, needersOf) {
	const layer = new Map();
	const drawn = new Set(names);
	const waiting = new Map(names.map((name) => [name, (needersOf.get(name) || []).filter((n) => drawn.has(n)).length]));
	const ready = names.filter((name) => waiting.get(name) === 0);
	for (const name of ready) {
		layer.set(name, 0);
	}
	while (ready.length > 0) {
		const name = ready.shift();
		for (const next of needed.get(name) || []) {
			if (!waiting.has(next)) {
				continue;
			}
			layer.set(next, Math.max(layer.get(next) || 0, layer.get(name) + 1));
			waiting.set(next, waiting.get(next) - 1);
			if (waiting.get(next) === 0) {
				ready.push(next);
			}
		}
	}
	for (const name of names) {
		if (!layer.has(name)) {
			layer.set(name, 0);
		}
	}
	return layer;
}

export function drawGraph(container, graph, selected) {
	const needed = new Map();
	const needersOf = new Map();
	for (const edge of graph.edges) {
		if (!needed.has(edge.from)) needed.set(edge.from, []);
		if (!needersOf.has(edge.to)) needersOf.set(edge.to, []);
		needed.get(edge.from).push(edge.to);
		needersOf.get(edge.to).push(edge.from);
	}
	const byName = new Map(graph.nodes.map((node) => [node.name, node]));
	const chain = selected && byName.has(selected) ? chainTo(selected, needersOf) : new Set();
	const onChain = (name) => name === selected || chain.has(name);

	let names = graph.nodes.map((node) => node.name);
	let note = '';
	if (names.length > MAX_DRAWN) {
		if (selected && byName.has(selected)) {
			const around = new Set([selected, ...chain, ...needsOf(selected, needed)]);
			names = names.filter((name) => around.has(name)).slice(0, MAX_DRAWN);
			note = `${graph.nodes.length} plugins are enabled: only the selected plugin's chain and what it needs are drawn.`;
		} else {
			names = [];
			note = `${graph.nodes.length} plugins are enabled: select one to draw its chain.`;
		}
	}
	if (graph.nodes.length === 0) {
		note = 'No plugin is enabled.';
	}

	const layer = layers(names, needed, needersOf);
	const columns = [];
	for (const name of names) {
		const column = layer.get(name);
		(columns[column] ||= []).push(name);
	}
	const position = new Map();
	columns.forEach((column, columnIndex) => {
		column.sort();
		column.forEach((name, rowIndex) => {
			position.set(name, { x: 10 + columnIndex * (NODE_WIDTH + COLUMN_GAP), y: 10 + rowIndex * (NODE_HEIGHT + ROW_GAP) });
		});
	});
	const width = 20 + Math.max(1, columns.length) * (NODE_WIDTH + COLUMN_GAP) - COLUMN_GAP;
	const height = 20 + Math.max(1, ...columns.map((column) => column.length)) * (NODE_HEIGHT + ROW_GAP) - ROW_GAP;

	const svg = svgElement('svg', { width, height, viewBox: `0 0 ${width} ${height}`, role: 'img', 'aria-label': 'Dependency graph' });
	const defs = svgElement('defs');
	for (const [id, className] of [['arrow', 'arrow'], ['arrow-chain', 'arrow chain']]) {
		const marker = svgElement('marker', { id, viewBox: '0 0 10 10', refX: 10, refY: 5, markerWidth: 9, markerHeight: 9, markerUnits: 'userSpaceOnUse', orient: 'auto-start-reverse' });
		marker.append(svgElement('path', { d: 'M 0 0 L 10 5 L 0 10 z', class: className }));
		defs.append(marker);
	}
	svg.append(defs);

	for (const edge of graph.edges) {
		const from = position.get(edge.from);
		const to = position.get(edge.to);
		if (!from || !to) {
			continue;
		}
		const highlighted = onChain(edge.from) && onChain(edge.to) && selected;
		const x1 = from.x + NODE_WIDTH;
		const y1 = from.y + NODE_HEIGHT / 2;
		const x2 = to.x;
		const y2 = to.y + NODE_HEIGHT / 2;
		const bend = Math.max(30, (x2 - x1) / 2);
		const path = svgElement('path', {
			d: `M ${x1} ${y1} C ${x1 + bend} ${y1}, ${x2 - bend} ${y2}, ${x2} ${y2}`,
			class: highlighted ? 'edge chain' : 'edge',
			'marker-end': highlighted ? 'url(#arrow-chain)' : 'url(#arrow)',
		});
		path.dataset.from = edge.from;
		path.dataset.to = edge.to;
		svg.append(path);
	}

	for (const name of names) {
		const node = byName.get(name);
		const at = position.get(name);
		const group = svgElement('g', { class: `node ${node.state}${name === selected ? ' selected' : ''}${chain.has(name) ? ' chain' : ''}`, transform: `translate(${at.x} ${at.y})` });
		group.dataset.name = name;
		const title = svgElement('title');
		title.textContent = `${node.friendlyName} (${name})`;
		const box = svgElement('rect', { width: NODE_WIDTH, height: NODE_HEIGHT, rx: 6 });
		const label = svgElement('text', { x: NODE_WIDTH / 2, y: NODE_HEIGHT / 2 + 4, 'text-anchor': 'middle' });
		label.textContent = name.length > 22 ? `${name.slice(0, 21)}…` : name;
		group.append(title, box, label);
		svg.append(group);
	}

	const parts = [];
	if (note) {
		const paragraph = document.createElement('p');
		paragraph.className = 'muted';
		paragraph.textContent = note;
		parts.push(paragraph);
	}
	if (names.length > 0) {
		parts.push(svg);
	}
	container.replaceChildren(...parts);
	return svg;
}
