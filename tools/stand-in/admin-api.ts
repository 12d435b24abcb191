// The test harness's side door ("/admin/..."): inspect and change the shop, switch failures on
// and off, and read back what the devices sent. Loopback tests only; there is no login.
import { JsonObject } from './change-log';
import { FaultRule, Faults } from './faults';
import { makeLogoPng } from './logo-png';
import { Answer } from './device-api';
import { RequestLog } from './request-log';
import { CompanyState, DeviceState, PULL_ENTITIES, ShopState, formatActivationCode, isPullEntity, keyFieldOf } from './shop-state';

export interface AdminContext {
  shop: ShopState;
  faults: Faults;
  requests: RequestLog;
  reset(seed: 'demo' | 'empty'): void;
}

const json = (status: number, body: unknown): Answer => ({ status, json: body });
const notFound = (what: string): Answer => json(404, { message: `${what} not found` });

function isObject(v: unknown): v is JsonObject {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

export function stateSummary(shop: ShopState): JsonObject {
  return {
    companies: shop.companies.map((c) => ({
      ...c.company,
      counts: Object.fromEntries(Object.entries(c.tables).map(([e, t]) => [e, t.list().length])),
      devices: c.devices.map(deviceSummary),
    })),
  };
}

function deviceSummary(d: DeviceState): JsonObject {
  return {
    id: d.dastgah.id,
    name: d.dastgah.name,
    code: d.dastgah.code,
    activationCode: formatActivationCode(d.activationCode),
    token: d.token,
    disabled: d.disabled,
    activations: d.activations,
    day: d.day,
    docs: Object.fromEntries([...d.docs.entries()].map(([kind, m]) => [kind, m.size])),
  };
}

/** Where an entity's records live: the company's tables, or the device's order statuses. */
function tableFor(shop: ShopState, entity: string, query: Record<string, string>) {
  if (!isPullEntity(entity)) return undefined;
  if (entity === 'pishFaktor') {
    const device = query['device'] ? shop.deviceById(query['device']) : shop.devices()[0];
    return device?.pishFaktor;
  }
  const company: CompanyState | undefined = query['company']
    ? shop.companies.find((c) => c.company.id === query['company'])
    : shop.companies[0];
  return company?.tables[entity];
}

export function handleAdmin(ctx: AdminContext, method: string, segments: string[], query: Record<string, string>, body: unknown): Answer {
  const [area, id, key] = segments;
  const shop = ctx.shop;
  switch (`${method} ${area ?? ''}`) {
    case 'GET ':
      return json(200, { endpoints: ADMIN_HELP, entities: PULL_ENTITIES });
    case 'GET state':
      return json(200, stateSummary(shop));
    case 'POST reset':
      ctx.reset(isObject(body) && body['seed'] === 'empty' ? 'empty' : 'demo');
      ctx.faults.clear();
      ctx.requests.clear();
      return json(200, stateSummary(shop));
    case 'GET faults':
      return json(200, ctx.faults.list());
    case 'POST faults': {
      const rules = isObject(body) && Array.isArray(body['rules']) ? body['rules'] : [body];
      if (!rules.every(isObject)) return json(400, { message: 'a fault rule is a JSON object' });
      return json(200, rules.map((r) => ctx.faults.add(r as FaultRule)));
    }
    case 'DELETE faults':
      if (id !== undefined) return ctx.faults.remove(Number(id)) ? json(200, {}) : notFound('fault');
      ctx.faults.clear();
      return json(200, {});
    case 'GET requests':
      return json(200, ctx.requests.list(query['path']));
    case 'DELETE requests':
      ctx.requests.clear();
      return json(200, {});
    case 'GET docs': {
      const device = query['device'] ? shop.deviceById(query['device']) : shop.devices()[0];
      if (!device) return notFound('device');
      const kinds = query['kind'] ? [query['kind']] : [...device.docs.keys()];
      return json(200, kinds.flatMap((k) => [...device.docsOf(k).values()]));
    }
    case 'PATCH devices': {
      const device = id ? shop.deviceById(id) : undefined;
      if (!device) return notFound('device');
      if (!isObject(body)) return json(400, { message: 'body must be an object' });
      patchDevice(device, body);
      return json(200, deviceSummary(device));
    }
    case 'PATCH companies': {
      const company = shop.companies.find((c) => c.company.id === id);
      if (!company) return notFound('company');
      if (!isObject(body)) return json(400, { message: 'body must be an object' });
      if (typeof body['name'] === 'string') company.company.name = body['name'];
      if ('logoId' in body) company.company.logoId = (body['logoId'] as string | null) ?? null;
      if ('logoBytes' in body) {
        const bytes = body['logoBytes'];
        if (bytes !== null && (typeof bytes !== 'number' || !Number.isInteger(bytes) || bytes < 0)) {
          return json(400, { message: 'logoBytes is a whole number of bytes or null' });
        }
        company.logoPng = bytes === null ? null : makeLogoPng(48, bytes);
      }
      return json(200, company.company);
    }
    case 'PUT entities': {
      const table = id ? tableFor(shop, id, query) : undefined;
      if (!table) return notFound('entity');
      const records = Array.isArray(body) ? body : [body];
      const field = keyFieldOf(id as never);
      if (!records.every((r) => isObject(r) && r[field] !== undefined)) {
        return json(400, { message: `every record needs its key field "${field}"` });
      }
      return json(200, records.map((r) => table.put(r as JsonObject)));
    }
    case 'DELETE entities': {
      const table = id ? tableFor(shop, id, query) : undefined;
      if (!table || key === undefined) return notFound('entity');
      return table.remove(key) ? json(200, {}) : notFound('record');
    }
    default:
      return notFound('admin endpoint');
  }
}

/** Changes what the panel knows of a device: its switch, its record and today's values. */
export function patchDevice(device: DeviceState, body: JsonObject): void {
  if (typeof body['disabled'] === 'boolean') device.disabled = body['disabled'];
  if (body['revokeToken'] === true) device.token = null;
  if ('havaleModeEmruz' in body) device.havaleModeEmruz = (body['havaleModeEmruz'] as string) || undefined;
  if ('anbarName' in body) device.anbarName = (body['anbarName'] as string) || undefined;
  if (Array.isArray(body['posDeviceList'])) device.posDeviceList = body['posDeviceList'] as JsonObject[];
  if (isObject(body['dastgah'])) device.dastgah = { ...device.dastgah, ...body['dastgah'], id: device.dastgah.id };
}

const ADMIN_HELP = [
  'GET /admin/state',
  'POST /admin/reset {seed?: "demo"|"empty"}',
  'GET|POST|DELETE /admin/faults (POST a rule or {rules: [...]}; DELETE /admin/faults/:id)',
  'GET|DELETE /admin/requests (?path=pull)',
  'GET /admin/docs?device=ID&kind=faktor',
  'PATCH /admin/devices/:id {disabled, revokeToken, havaleModeEmruz, anbarName, posDeviceList, dastgah}',
  'PATCH /admin/companies/:id {name, logoId, logoBytes (the logo padded to that size; null: none)}',
  'PUT /admin/entities/:entity?company=ID|device=ID (a record or a list)',
  'DELETE /admin/entities/:entity/:key?company=ID|device=ID (leaves a tombstone)',
];
