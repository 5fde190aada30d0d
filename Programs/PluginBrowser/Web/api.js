// The server's JSON API. Writing requests carry the run's token, which the
// session call hands to this page only.

let token = '';
let tokenHeader = 'X-Browser-Token';

export class ApiError extends Error {
	constructor(status, body) {
		super(body && body.error ? body.error : `The server answered ${status}`);
		this.status = status;
		this.conflict = Boolean(body && body.conflict);
	}
}

async function request(path, options) {
	const response = await fetch(path, options);
	let body;
	try {
		body = await response.json();
	} catch {
		body = { error: `The server answered ${response.status} without a JSON body` };
	}
	if (!response.ok) {
		throw new ApiError(response.status, body);
	}
	return body;
}

function post(path, body) {
	return request(path, {
		method: 'POST',
		headers: { 'Content-Type': 'application/json', [tokenHeader]: token },
		body: JSON.stringify(body ?? {}),
	});
}

export async function openSession() {
	const session = await request('/api/session');
	token = session.token;
	tokenHeader = session.tokenHeader || tokenHeader;
	return session;
}

export const listPlugins = () => request('/api/plugins');
export const pluginDetails = (name) => request(`/api/plugin?name=${encodeURIComponent(name)}`);
export const dependencyGraph = () => request('/api/graph');
export const switchPlugin = (name, enabled) => post('/api/switch', { plugin: name, enabled });
export const undoLastChange = () => post('/api/undo');
export const reloadProject = () => post('/api/reload');
