// A virtualised list: only the rows in view (and a few around them) exist in
// the page, so ten thousand plugins scroll as smoothly as ten.

export const STATE_LABELS = {
	enabled: 'Enabled',
	enabledAsDependency: 'Enabled as a dependency',
	disabled: 'Disabled',
};

export const LOCATION_LABELS = {
	Engine: 'Engine',
	Enterprise: 'Enterprise',
	Project: 'Project',
	Mod: 'Mod',
	External: 'Extra folder',
};

const ROW_HEIGHT = 44;
const OVERSCAN = 8;

export class PluginList {
	constructor(scroller, spacer, { onSelect, onSwitch }) {
		this.scroller = scroller;
		this.spacer = spacer;
		this.onSelect = onSelect;
		this.onSwitch = onSwitch;
		this.items = [];
		this.selected = '';
		this.busy = new Set();
		this.scroller.addEventListener('scroll', () => this.render());
		window.addEventListener('resize', () => this.render());
	}

	setItems(items) {
		this.items = items;
		this.spacer.style.height = `${items.length * ROW_HEIGHT}px`;
		this.render();
	}

	setSelected(name) {
		this.selected = name;
		this.render();
	}

	setBusy(name, isBusy) {
		if (isBusy) {
			this.busy.add(name);
		} else {
			this.busy.delete(name);
		}
		this.render();
	}

	scrollToName(name) {
		const index = this.items.findIndex((item) => item.name === name);
		if (index >= 0) {
			this.scroller.scrollTop = Math.max(0, index * ROW_HEIGHT - this.scroller.clientHeight / 2);
		}
	}

	render() {
		const first = Math.max(0, Math.floor(this.scroller.scrollTop / ROW_HEIGHT) - OVERSCAN);
		const visible = Math.ceil(this.scroller.clientHeight / ROW_HEIGHT) + 2 * OVERSCAN;
		const last = Math.min(this.items.length, first + visible);
		const rows = [];
		for (let index = first; index < last; ++index) {
			rows.push(this.makeRow(this.items[index], index));
		}
		this.spacer.replaceChildren(...rows);
	}

	makeRow(item, index) {
		const row = document.createElement('div');
		row.className = 'row';
		row.setAttribute('role', 'listitem');
		row.dataset.name = item.name;
		row.style.top = `${index * ROW_HEIGHT}px`;
		if (item.name === this.selected) {
			row.classList.add('selected');
		}
		row.addEventListener('click', () => this.onSelect(item.name));

		const toggle = document.createElement('input');
		toggle.type = 'checkbox';
		toggle.className = 'switch';
		toggle.checked = item.projectEnabled;
		toggle.disabled = this.busy.has(item.name);
		toggle.title = item.projectEnabled ? 'On in this project: click to switch it off' : 'Off in this project: click to switch it on';
		toggle.setAttribute('aria-label', `Enable ${item.name} in the project`);
		toggle.addEventListener('click', (event) => event.stopPropagation());
		toggle.addEventListener('change', () => this.onSwitch(item.name, toggle.checked));

		const names = document.createElement('div');
		names.className = 'names';
		const friendly = document.createElement('strong');
		friendly.textContent = item.friendlyName || item.name;
		const detail = document.createElement('small');
		detail.textContent = item.versionName ? `${item.name} · ${item.versionName}` : item.name;
		names.append(friendly, detail);

		const category = document.createElement('span');
		category.className = 'category';
		category.textContent = item.category;

		const location = document.createElement('span');
		location.className = 'location';
		location.textContent = LOCATION_LABELS[item.location] || item.location;

		const state = document.createElement('span');
		state.className = `state ${item.state}`;
		state.textContent = STATE_LABELS[item.state] || item.state;
		state.title = item.reason || 'No reason recorded';

		row.append(toggle, names, category, location, state);
		return row;
	}
}
