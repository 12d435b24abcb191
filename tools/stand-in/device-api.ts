// The device API ("/api/v1/zimbrel/device/..."): activation, the device record, paged pulls,
// the push and the online operations, answered from the in-memory shop.
import { CursorError, JsonObject } from './change-log';
import { RowRejection } from './faults';
import { PushHandler } from './push';
import { bestSellers, closeDay, ruzAnswer, shiftReport } from './reports';
import { DeviceState, PushedDoc, ShopState, isPullEntity } from './shop-state';

export const PAGE_LIMIT = 500;

export type Answer =
  | { status: number; json: unknown }
  | { status: number; bytes: Buffer; contentType: string };

export interface DeviceRequest {
  method: string;
  /** Path segments after "/zimbrel/device/", each URL-decoded. */
  segments: string[];
  query: Record<string, string>;
  token: string | null;
  body: unknown;
  /** Push rows to reject, from the failure switches. */
  rejections: RowRejection[];
}

const json = (status: number, body: unknown): Answer => ({ status, json: body });
const fail = (status: number, message: string): Answer => json(status, { message });

function isObject(v: unknown): v is JsonObject {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** A non-negative whole number from a query value; the default when absent; null when unreadable. */
function wholeNumber(value: string | undefined, dflt: number): number | null {
  if (value === undefined) return dflt;
  return /^\d+$/.test(value) ? Number(value) : null;
}

export class DeviceApi {
  constructor(private readonly shop: ShopState) {}

  handle(req: DeviceRequest): Answer {
    const route = req.segments.join('/');
    if (route === 'activate') return req.method === 'POST' ? this.activate(req.body) : fail(405, 'متد مجاز نیست.');
    const device = req.token ? this.shop.deviceByToken(req.token) : undefined;
    if (!device) return fail(401, 'توکن دستگاه معتبر نیست؛ دستگاه را دوباره فعال کنید.');
    if (device.disabled) return fail(403, 'این دستگاه در پنل مدیریت غیرفعال شده است.');
    const [head, param, tail] = req.segments;
    const m = req.method;
    switch (true) {
      case route === 'me' && m === 'GET':
        return json(200, this.me(device));
      case route === 'pull' && m === 'GET':
        return this.pull(device, req.query);
      case route === 'push' && m === 'POST':
        if (!isObject(req.body)) return fail(400, 'بدنهٔ ارسال نامعتبر است.');
        return json(200, { results: new PushHandler(this.shop, device).handle(req.body, req.rejections) });
      case route === 'ruz' && m === 'GET':
        return json(200, ruzAnswer(device));
      case route === 'ruz/bastan' && m === 'POST': {
        const outcome = closeDay(device, this.shop.clock.nowIso());
        return outcome.ok ? json(200, outcome.answer) : fail(409, outcome.message);
      }
      case head === 'customer' && tail === 'etebar' && req.segments.length === 3 && m === 'GET':
        return this.etebar(device, param!);
      case head === 'shift' && tail === 'report' && req.segments.length === 3 && m === 'GET': {
        const shift = device.docsOf('shift').get(param!);
        return shift ? json(200, shiftReport(device, shift)) : fail(404, 'شیفت در سرور پیدا نشد.');
      }
      case route === 'company-logo' && m === 'GET': {
        const png = device.company.logoPng;
        return png ? { status: 200, bytes: png, contentType: 'image/png' } : fail(404, 'لوگویی ثبت نشده است.');
      }
      case route === 'porkarbord' && m === 'GET':
        return json(200, { groups: device.porkarbord.groups, updatedAt: device.porkarbord.updatedAt });
      case route === 'porkarbord' && m === 'PUT':
        return this.putPorkarbord(device, req.body);
      case route === 'por-forosh' && m === 'GET': {
        const days = wholeNumber(req.query['days'], 30);
        const limit = wholeNumber(req.query['limit'], 40);
        if (days === null || limit === null) return fail(400, 'پارامتر days یا limit نامعتبر است.');
        return json(200, bestSellers(device, days, limit, Date.parse(this.shop.clock.nowIso())));
      }
      case head === 'faktor' && req.segments.length === 2 && m === 'PUT':
        return this.editFaktor(device, param!, req.body);
      case head === 'faktor' && req.segments.length === 2 && m === 'DELETE':
        return this.deleteFaktor(device, param!);
      case route === 'tanzimat' && m === 'PUT':
        return this.putTanzimat(device, req.body);
      default:
        return fail(404, 'مسیر پیدا نشد.');
    }
  }

  private activate(body: unknown): Answer {
    const code = isObject(body) ? body['code'] : undefined;
    if (typeof code !== 'string' || code.trim() === '') return fail(400, 'کد فعالسازی لازم است.');
    const device = this.shop.deviceByCode(code);
    if (!device) return fail(403, 'کد فعالسازی نامعتبر است.');
    if (device.disabled) return fail(403, 'این دستگاه در پنل مدیریت غیرفعال شده است.');
    const token = this.shop.issueToken(device);
    return json(200, { token, dastgah: structuredClone(device.dastgah), company: { ...device.company.company } });
  }

  private me(device: DeviceState): JsonObject {
    const answer: JsonObject = {
      dastgah: structuredClone(device.dastgah),
      company: { ...device.company.company },
      posDeviceList: structuredClone(device.posDeviceList),
      porkarbordUpdatedAt: device.porkarbord.updatedAt,
    };
    if (device.anbarName) answer['anbarName'] = device.anbarName;
    if (device.havaleModeEmruz) answer['havaleModeEmruz'] = device.havaleModeEmruz;
    const customerId = device.dastgah['customerId'];
    const customer = typeof customerId === 'string' ? device.company.tables.customer.get(customerId) : undefined;
    if (customer) answer['customer'] = structuredClone(customer);
    return answer;
  }

  private pull(device: DeviceState, query: Record<string, string>): Answer {
    const entity = query['entity'] ?? '';
    if (!isPullEntity(entity)) return fail(400, `موجودیت نامعتبر: ${entity}`);
    const limit = wholeNumber(query['limit'], PAGE_LIMIT);
    if (limit === null || limit < 1) return fail(400, 'پارامتر limit نامعتبر است.');
    const since = query['since'] ?? null;
    if (since !== null && Number.isNaN(Date.parse(since))) return fail(400, 'پارامتر since نامعتبر است.');
    const table = entity === 'pishFaktor' ? device.pishFaktor : device.company.tables[entity];
    try {
      const page = table.page(since, query['cursor'] || null, Math.min(limit, PAGE_LIMIT));
      return json(200, { ...page, serverTime: this.shop.clock.answer() });
    } catch (e) {
      if (e instanceof CursorError) return fail(400, 'پارامتر cursor نامعتبر است.');
      throw e;
    }
  }

  private etebar(device: DeviceState, customerId: string): Answer {
    const party = device.company.tables.customer.get(customerId);
    if (!party) return fail(404, 'طرف حساب در سرور پیدا نشد.');
    const mande = device.company.tables.customerMande.get(customerId)?.['mande'] ?? '0';
    return json(200, { mande, saghf: party['saghfEtebar'] ?? null });
  }

  private putPorkarbord(device: DeviceState, body: unknown): Answer {
    const groups = isObject(body) ? body['groups'] : undefined;
    const valid =
      Array.isArray(groups) &&
      groups.every((g) => isObject(g) && typeof g['name'] === 'string' && Array.isArray(g['kalaIds']));
    if (!valid) return fail(400, 'فهرست گروه‌های پرکاربرد نامعتبر است.');
    device.porkarbord = {
      groups: (groups as JsonObject[]).map((g, i) => ({
        id: typeof g['id'] === 'string' && g['id'] !== '' ? g['id'] : this.shop.nextServerId('pk'),
        name: g['name'],
        tartib: typeof g['tartib'] === 'number' ? g['tartib'] : i + 1,
        kalaIds: (g['kalaIds'] as unknown[]).map(String),
      })),
      updatedAt: this.shop.clock.change(),
    };
    return json(200, { groups: device.porkarbord.groups, updatedAt: device.porkarbord.updatedAt });
  }

  private provisionalSale(device: DeviceState, clientUuid: string): PushedDoc | Answer {
    const sale = device.docsOf('faktor').get(clientUuid);
    if (!sale) return fail(404, 'فاکتور در سرور پیدا نشد.');
    if (sale.batel || sale.payload['vaziat'] !== 'movaghat') return fail(409, 'فقط فاکتور موقت قابل تغییر است.');
    return sale;
  }

  private editFaktor(device: DeviceState, clientUuid: string, body: unknown): Answer {
    const sale = this.provisionalSale(device, clientUuid);
    if (!('serverId' in sale)) return sale;
    if (!isObject(body) || !Array.isArray(body['kalaList']) || body['kalaList'].length === 0) {
      return fail(400, 'فاکتور ردیف کالا ندارد.');
    }
    const tables = device.company.tables;
    for (const line of body['kalaList'] as JsonObject[]) {
      if (!tables.kala.get(String(line?.['kalaId']))) return fail(400, `کالای «${String(line?.['kalaId'])}» در سرور پیدا نشد.`);
    }
    const push = new PushHandler(this.shop, device);
    push.saleEffects(sale.payload, -1n);
    sale.payload = { ...structuredClone(body), clientUuid };
    push.saleEffects(sale.payload, 1n);
    const mojodiManfi = (body['kalaList'] as JsonObject[]).some((line) => {
      const kala = tables.kala.get(String(line['kalaId']));
      return kala?.['controlMojodi'] === true && Number(kala['mojodi']) < 0;
    });
    return json(200, { id: sale.serverId, mojodiManfi });
  }

  private deleteFaktor(device: DeviceState, clientUuid: string): Answer {
    const sale = this.provisionalSale(device, clientUuid);
    if (!('serverId' in sale)) return sale;
    new PushHandler(this.shop, device).saleEffects(sale.payload, -1n);
    device.docsOf('faktor').delete(clientUuid);
    return json(200, { ok: true });
  }

  private putTanzimat(device: DeviceState, body: unknown): Answer {
    const tanzimat = isObject(body) ? body['tanzimat'] : undefined;
    if (!isObject(tanzimat) || !Object.values(tanzimat).every((v) => typeof v === 'boolean')) {
      return fail(400, 'تنظیمات نمایش نامعتبر است.');
    }
    device.dastgah = { ...device.dastgah, tanzimat: { ...tanzimat } };
    return json(200, { tanzimat: { ...tanzimat } });
  }
}
